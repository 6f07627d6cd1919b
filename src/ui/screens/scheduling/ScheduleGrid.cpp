#include "ui/screens/scheduling/ScheduleGrid.h"

#include "core/Clock.h"
#include "scheduling/ClockStore.h"
#include "ui/screens/scheduling/SchedulingRules.h"
#include "ui/toolkit/Rack.h"
#include "ui/toolkit/RackFonts.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>

#include <algorithm>

namespace quorvane {

namespace {

const char* const kDays[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};

/// Draws `text` centred in `box`, shrunk down to 70 % of the font before it is cut.
void drawShrunk(QPainter& p, const QRectF& box, const QString& text, QFont font)
{
    const qreal natural = QFontMetricsF(font).horizontalAdvance(text);
    if (natural > box.width() && natural > 0) {
        const qreal factor = std::max(0.7, box.width() / natural);
        font.setPointSizeF(font.pointSizeF() * factor);
    }
    p.setFont(font);
    const QFontMetricsF metrics(font);
    p.drawText(box, Qt::AlignCenter, metrics.elidedText(text, Qt::ElideRight, box.width()));
}

} // namespace

ScheduleGrid::ScheduleGrid(const ClockStore& store, QWidget* parent) : QWidget(parent), m_store(store)
{
    setMouseTracking(false);
    connect(&store, &ClockStore::clocksChanged, this, qOverload<>(&QWidget::update));
    connect(&store, &ClockStore::scheduleChanged, this, qOverload<>(&QWidget::update));
}

int ScheduleGrid::cellWidthFor(int areaWidth)
{
    return std::clamp((areaWidth - kLabelColumn - 2 * kMargin - 6 * kGap) / 7, 48, 118);
}

void ScheduleGrid::setCellWidth(int width)
{
    if (width == m_cellWidth)
        return;
    m_cellWidth = width;
    updateGeometry();
    resize(sizeHint());
    update();
}

QSize ScheduleGrid::sizeHint() const
{
    return {2 * kMargin + kLabelColumn + 7 * m_cellWidth + 6 * kGap,
            2 * kMargin + kHeaderHeight + kGap + 24 * kCellHeight + 23 * kGap};
}

QRect ScheduleGrid::cellRect(int day, int hour) const
{
    return {kMargin + kLabelColumn + day * (m_cellWidth + kGap), kMargin + kHeaderHeight + kGap + hour * (kCellHeight + kGap),
            m_cellWidth, kCellHeight};
}

QRect ScheduleGrid::dayHeaderRect(int day) const
{
    // The header's frame is 8 points wider than its column.
    const QRect column = cellRect(day, 0);
    return {column.left() - 4, kMargin, m_cellWidth + 8, kHeaderHeight};
}

QRect ScheduleGrid::hourLabelRect(int hour) const
{
    const QRect row = cellRect(0, hour);
    return {kMargin, row.top(), kLabelColumn - kGap, kCellHeight};
}

int ScheduleGrid::currentKey() const
{
    return ClockStore::scheduleKey(now());
}

QString ScheduleGrid::cellText(int key) const
{
    const auto cell = m_store.schedule().find(key);
    const HourClock* clock = cell == m_store.schedule().end() ? nullptr : m_store.clock(cell->second);
    return clock ? clock->name.toUpper() : QStringLiteral("—");
}

void ScheduleGrid::paintEvent(QPaintEvent* event)
{
    const SkinPalette& skin = Rack::current();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);

    p.setPen(skin.cyan);
    p.setFont(RackFonts::label(11, QFont::Bold));
    for (int d = 0; d < 7; ++d)
        p.drawText(dayHeaderRect(d), Qt::AlignCenter, QString::fromLatin1(kDays[d]).toUpper());
    p.setPen(skin.textDim);
    p.setFont(RackFonts::label(11, QFont::DemiBold));
    for (int h = 0; h < 24; ++h)
        p.drawText(hourLabelRect(h), Qt::AlignVCenter | Qt::AlignLeft, QString::asprintf("%02d:00", h));

    const int current = currentKey();
    const QFont cellFont = RackFonts::label(9, QFont::DemiBold);
    for (int d = 0; d < 7; ++d) {
        for (int h = 0; h < 24; ++h) {
            const QRectF box = cellRect(d, h);
            if (!event->rect().intersects(box.toAlignedRect().adjusted(-2, -2, 2, 2)))
                continue;
            const int key = d * 24 + h;
            const auto cell = m_store.schedule().find(key);
            const HourClock* clock = cell == m_store.schedule().end() ? nullptr : m_store.clock(cell->second);
            QColor fill = clock ? SchedulingRules::clockColor(clock->id) : skin.steel0;
            fill.setAlphaF(clock ? 0.85f : 0.6f);
            const bool now = key == current;
            const qreal stroke = now ? 2 : 1;
            const QRectF shape = box.adjusted(stroke / 2, stroke / 2, -stroke / 2, -stroke / 2);
            QPainterPath path;
            path.addRoundedRect(shape, 5, 5);
            p.fillPath(path, fill);
            p.setPen(QPen(now ? skin.amber : skin.hairline, stroke));
            p.drawPath(path);
            p.setPen(clock ? skin.steel0 : skin.textDim);
            drawShrunk(p, box.adjusted(4, 0, -4, 0), clock ? clock->name.toUpper() : QStringLiteral("—"), cellFont);
        }
    }
}

void ScheduleGrid::mousePressEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    for (int d = 0; d < 7; ++d) {
        if (dayHeaderRect(d).contains(at)) {
            if (event->button() == Qt::LeftButton)
                Q_EMIT dayClicked(d);
            return;
        }
    }
    for (int h = 0; h < 24; ++h) {
        if (hourLabelRect(h).contains(at)) {
            if (event->button() == Qt::LeftButton)
                Q_EMIT hourClicked(h);
            return;
        }
        for (int d = 0; d < 7; ++d) {
            if (!cellRect(d, h).contains(at))
                continue;
            if (event->button() == Qt::LeftButton)
                Q_EMIT cellClicked(d * 24 + h);
            else if (event->button() == Qt::RightButton)
                Q_EMIT cellMenuRequested(d * 24 + h, event->globalPosition().toPoint());
            return;
        }
    }
    QWidget::mousePressEvent(event);
}

bool ScheduleGrid::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(event);
        for (int d = 0; d < 7; ++d) {
            if (dayHeaderRect(d).contains(help->pos())) {
                QToolTip::showText(help->globalPos(), QStringLiteral("Set every hour of ") + QString::fromLatin1(kDays[d]),
                                   this);
                return true;
            }
        }
        for (int h = 0; h < 24; ++h) {
            if (hourLabelRect(h).contains(help->pos())) {
                QToolTip::showText(help->globalPos(), QStringLiteral("Set this hour on every day"), this);
                return true;
            }
        }
        QToolTip::hideText();
        event->ignore();
        return true;
    }
    return QWidget::event(event);
}

} // namespace quorvane
