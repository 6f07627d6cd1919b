/*
 * Shows one of two modes and passes clicks on as requests, without changing its own state. A click
 * emits modeChosen(); the lit cell moves only when the owner calls setMode(), which goes through
 * follow() to both cells. Each cell paints its own caption and places a child LED beside it, with
 * both positions derived from contentLeft().
 */
#include "ui/screens/shell/ModeSwitch.h"

#include "ui/toolkit/LED.h"
#include "ui/toolkit/Rack.h"
#include "ui/toolkit/RackFonts.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace quorvane {

namespace {

constexpr qreal kLamp = 9;
constexpr qreal kGap = 5;
constexpr qreal kPadV = 9;

/// One cell: a lamp and a caption, on steel while selected.
class ModeCell : public QAbstractButton {
public:
    ModeCell(const QString& caption, const QColor& color, QWidget* parent)
        : QAbstractButton(parent), m_color(color), m_font(RackFonts::label(13, QFont::Black))
    {
        setText(caption);
        setCursor(Qt::PointingHandCursor);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        m_lamp = new LED(false, color, kLamp, false, this);
        // Without this the lamp would take clicks that land on it, and the cell would not see
        // them.
        m_lamp->setAttribute(Qt::WA_TransparentForMouseEvents);
    }

    // The lamp is given both states on every call, but the cell itself repaints only when its
    // selection changes, since pulsing affects nothing that paintEvent() draws.
    void setSelected(bool selected, bool pulsing)
    {
        m_lamp->setOn(selected);
        m_lamp->setPulsing(pulsing);
        if (selected != m_selected) {
            m_selected = selected;
            update();
        }
    }

    QSize sizeHint() const override
    {
        const QFontMetricsF metrics(m_font);
        // The extra 12 points leave 6 on each side of the centred lamp and caption. The height
        // follows whichever of the two is taller.
        return {int(std::ceil(kLamp + kGap + metrics.horizontalAdvance(text()) + 12)),
                int(std::ceil(2 * kPadV + std::max(metrics.height(), kLamp)))};
    }

protected:
    void resizeEvent(QResizeEvent*) override
    {
        const QSize lampSize = m_lamp->sizeHint();
        // Centres the LED on its 9-point slot whatever size it asks for. With the slot at 20 and
        // an LED 15 wide, x is 20 + 4.5 - 7.5 = 17, so the extra width spreads evenly to both
        // sides.
        const qreal x = contentLeft() + kLamp / 2 - lampSize.width() / 2.0;
        m_lamp->setGeometry(int(std::lround(x)), int(std::lround(height() / 2.0 - lampSize.height() / 2.0)),
                            lampSize.width(), lampSize.height());
    }

    void paintEvent(QPaintEvent*) override
    {
        const SkinPalette& skin = Rack::current();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (m_selected) {
            const qreal radius = std::min<qreal>(skin.radius, 5);
            painter.setPen(Qt::NoPen);
            painter.setBrush(skin.steel2);
            painter.drawRoundedRect(rect(), radius, radius);
        }
        painter.setFont(m_font);
        painter.setPen(m_selected ? skin.textPrimary : skin.textDim);
        const qreal x = contentLeft() + kLamp + kGap;
        painter.drawText(QRectF(x, 0, width() - x, height()), Qt::AlignLeft | Qt::AlignVCenter, text());
    }

private:
    // Lamp and caption are centred as one group: in a cell 150 wide with a 60-point caption, the
    // group is 74 wide and starts at 38. A cell too narrow for the group starts it at 0, so the
    // caption's end is cut, not the lamp.
    qreal contentLeft() const
    {
        const qreal content = kLamp + kGap + QFontMetricsF(m_font).horizontalAdvance(text());
        return std::max<qreal>(0, (width() - content) / 2);
    }

    QColor m_color;
    QFont m_font;
    LED* m_lamp = nullptr;
    bool m_selected = false;
};

} // namespace

ModeSwitch::ModeSwitch(Mode mode, QWidget* parent) : KeyTray(parent), m_mode(mode)
{
    const SkinPalette& skin = Rack::current();
    m_cells[0] = new ModeCell(QStringLiteral("MANUAL"), skin.textDim, this);
    m_cells[1] = new ModeCell(QStringLiteral("AUTO"), skin.green, this);
    m_cells[0]->setObjectName(QStringLiteral("manualCell"));
    m_cells[1]->setObjectName(QStringLiteral("autoCell"));
    for (int i = 0; i < 2; ++i) {
        addKey(m_cells[i]);
        const Mode cellMode = i == 1 ? Mode::automatic : Mode::manual;
        // The mode is captured by value because the handler runs long after the loop variable is
        // gone.
        connect(m_cells[i], &QAbstractButton::clicked, this,
                [this, cellMode] { Q_EMIT modeChosen(cellMode); });
    }
    // Called directly because setMode() would return early: m_mode already holds the starting
    // mode.
    follow();
}

// Does not emit modeChosen(), so an owner can mirror the engine's mode here without setting off a
// new request.
void ModeSwitch::setMode(Mode mode)
{
    if (mode == m_mode)
        return;
    m_mode = mode;
    follow();
}

void ModeSwitch::follow()
{
    // The casts hold because the constructor puts nothing but ModeCell objects into m_cells. The
    // class is local to this file, so the header can name only its base.
    static_cast<ModeCell*>(m_cells[0])->setSelected(m_mode == Mode::manual, false);
    static_cast<ModeCell*>(m_cells[1])->setSelected(m_mode == Mode::automatic, m_mode == Mode::automatic);
}

} // namespace quorvane
