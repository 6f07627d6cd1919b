/*
 * Builds a fixed-size popup frame whose scroll area holds a row for no clock, a divider and then
 * one clickable row per clock. The constructor does all the wiring: a row's click calls the
 * caller's function with that row's id, or with nullopt for the first row, and leaves the list
 * open. Rows paint themselves with the skin that is current at paint time, while the dots and the
 * divider take their colours once, at construction.
 */
#include "ui/screens/scheduling/ClockChoiceList.h"

#include "ui/screens/scheduling/SchedulingRules.h"
#include "ui/toolkit/Rack.h"
#include "ui/toolkit/RackFonts.h"

#include <QAbstractButton>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace quorvane {

namespace {

/// One row: a dot in its colour and its title, the whole rectangle a button.
class ChoiceRow : public QAbstractButton {
public:
    ChoiceRow(const QString& title, const QColor& dot, QWidget* parent) : QAbstractButton(parent), m_dot(dot)
    {
        // Plain text: a clock's "&" is not a shortcut mark.
        setText(SchedulingRules::escapeMnemonic(title));
        // The unescaped title goes to screen readers and to paintEvent(), which draws m_title
        // rather than text(), so neither gets the escaped form.
        setAccessibleName(title);
        m_title = title;
        setFont(RackFonts::system(12, QFont::Medium));
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // Makes Qt repaint the row when the pointer enters or leaves it; without this the
        // highlight drawn under underMouse() could lag behind.
        setAttribute(Qt::WA_Hover);
    }
    QSize sizeHint() const override { return {200, fontMetrics().height() + 8}; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const SkinPalette& skin = Rack::current();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (underMouse()) {
            QColor hover = skin.textPrimary;
            hover.setAlphaF(0.08f);
            p.setPen(Qt::NoPen);
            p.setBrush(hover);
            p.drawRoundedRect(QRectF(rect()), 4, 4);
        }
        // In a row 200 wide the content runs from 6 to 194: the dot fills 6 to 14 and the text
        // gets 22 to 194, with longer titles elided to those 172 points.
        const QRectF content = QRectF(rect()).adjusted(6, 4, -6, -4);
        p.setPen(Qt::NoPen);
        p.setBrush(m_dot);
        p.drawEllipse(QRectF(content.left(), content.center().y() - 4, 8, 8));
        p.setPen(skin.textPrimary);
        p.setFont(font());
        const QRectF textArea = content.adjusted(16, 0, 0, 0);
        p.drawText(textArea, Qt::AlignVCenter | Qt::AlignLeft,
                   fontMetrics().elidedText(m_title, Qt::ElideRight, int(textArea.width())));
    }

private:
    QColor m_dot;
    QString m_title;
};

} // namespace

ClockChoiceList::ClockChoiceList(const std::vector<HourClock>& clocks,
                                 std::function<void(std::optional<int64_t>)> choose, QWidget* parent)
    : QFrame(parent)
{
    setFixedSize(240, heightFor(clocks.size()));
    setFrameShape(QFrame::StyledPanel);
    setAutoFillBackground(true);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* area = new QScrollArea(this);
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget(area);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(8, 8, 8, 8);
    column->setSpacing(2);

    auto add = [&](const QString& title, const QColor& dot, std::optional<int64_t> id) {
        auto* row = new ChoiceRow(title, dot, content);
        // The function and the id are captured by value, because the click comes long after the
        // constructor's arguments are gone.
        connect(row, &QAbstractButton::clicked, this, [choose, id] { choose(id); });
        column->addWidget(row);
        m_rows.push_back(row);
    };
    add(QStringLiteral("— None —"), Rack::current().textDim, std::nullopt);
    auto* divider = new QFrame(content);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Plain);
    QPalette dp = divider->palette();
    dp.setColor(QPalette::WindowText, Rack::current().hairline);
    divider->setPalette(dp);
    column->addWidget(divider);
    for (const HourClock& clock : clocks)
        add(clock.name, SchedulingRules::clockColor(clock.id), clock.id);
    // Takes up the spare height, so a few rows stay together at the top.
    column->addStretch(1);
    area->setWidget(content);
    outer->addWidget(area);
}

int ClockChoiceList::heightFor(size_t clocks)
{
    // 3 clocks give 134; 11 give 342; 12 would give 368 and are cut to 360. The cap is applied
    // before the narrowing to int.
    return int(std::min<size_t>(26 * clocks + 56, 360));
}

void ClockChoiceList::keyPressEvent(QKeyEvent* event)
{
    // Escape closes the list without calling the choice function, so the caller hears of no
    // choice.
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QFrame::keyPressEvent(event);
}

} // namespace quorvane
