/*
 * Paints the week into a cached pixmap and turns mouse presses into day, hour or cell signals. One
 * set of rectangle functions serves drawing, hit tests and tooltips, so what is clicked matches
 * what is seen. Store signals and width changes only mark the picture stale; the next paint event
 * redraws it once. A cell's key is day * 24 + hour with Monday as day 0, and the same key looks up
 * the schedule map.
 */
#include "ui/screens/scheduling/ScheduleGrid.h"

#include "core/Clock.h"
#include "scheduling/ClockStore.h"
#include "ui/screens/scheduling/SchedulingRules.h"
#include "ui/toolkit/Rack.h"
#include "ui/toolkit/RackFonts.h"

#include <QHash>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

#include <algorithm>

namespace quorvane {

namespace {

const char* const kDays[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};

/// A cell's text as drawn: the font shrunk down to 70 % of its size before the text is cut.
struct CellText {
    QFont font;
    QString text;
};

// For a width of 40, text 50 wide gets a factor of 0.8, so a 9 point font becomes 7.2. Text 80
// wide would need 0.5, is held at 0.7 (6.3 points) and has its end elided. Text that fits keeps
// its font.
CellText fitted(const QString& text, QFont font, qreal width)
{
    const qreal natural = QFontMetricsF(font).horizontalAdvance(text);
    if (natural > width && natural > 0)
        font.setPointSizeF(font.pointSizeF() * std::max(0.7, width / natural));
    return {font, QFontMetricsF(font).elidedText(text, Qt::ElideRight, width)};
}

} // namespace

ScheduleGrid::ScheduleGrid(const ClockStore& store, QWidget* parent) : QWidget(parent), m_store(store)
{
    setMouseTracking(false);
    connect(&store, &ClockStore::clocksChanged, this, &ScheduleGrid::invalidate);
    connect(&store, &ClockStore::scheduleChanged, this, &ScheduleGrid::invalidate);
}

int ScheduleGrid::cellWidthFor(int areaWidth)
{
    // Takes away the label column, both margins and the six gaps, 92 points in all, and shares the
    // rest among seven days. An area of 700 gives 608 / 7 = 86; at 428 and below the cells stay at
    // 48 and the grid can be wider than its area.
    return std::clamp((areaWidth - kLabelColumn - 2 * kMargin - 6 * kGap) / 7, 48, 118);
}

void ScheduleGrid::setCellWidth(int width)
{
    if (width == m_cellWidth)
        return;
    m_cellWidth = width;
    updateGeometry();
    // The grid sets its own size from the hint, since its width follows from the cell width and
    // not from the space around it.
    resize(sizeHint());
    invalidate();
}

QSize ScheduleGrid::sizeHint() const
{
    // Seven columns have six gaps between them and 24 rows have 23. At the narrowest cells this
    // comes to 428 by 700.
    return {2 * kMargin + kLabelColumn + 7 * m_cellWidth + 6 * kGap,
            2 * kMargin + kHeaderHeight + kGap + 24 * kCellHeight + 23 * kGap};
}

QRect ScheduleGrid::cellRect(int day, int hour) const
{
    // At a cell width of 48, day 2 and hour 3 start at x = 4 + 60 + 2 * 52 = 168 and y = 4 + 20 +
    // 4 + 3 * 28 = 112.
    return {kMargin + kLabelColumn + day * (m_cellWidth + kGap),
            kMargin + kHeaderHeight + kGap + hour * (kCellHeight + kGap), m_cellWidth, kCellHeight};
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
    // Both a key without an entry and an entry whose clock the store no longer finds give the
    // dash, as in render().
    const auto cell = m_store.schedule().find(key);
    const HourClock* clock = cell == m_store.schedule().end() ? nullptr : m_store.clock(cell->second);
    return clock ? clock->name.toUpper() : QStringLiteral("—");
}

void ScheduleGrid::paintEvent(QPaintEvent*)
{
    // The grid changes with the schedule, the clocks, the width and the hour; every other
    // repaint (scrolling, an expose) only copies the picture.
    const int current = currentKey();
    // The hour is compared here, at paint time, so the amber outline moves to the new cell on the
    // first repaint after the hour changes. The key starts at -1, which matches no cell.
    if (m_picture.isNull() || m_stale || m_pictureKey != current ||
        m_picture.deviceIndependentSize() != QSizeF(size()))
        render(current);
    QPainter(this).drawPixmap(0, 0, m_picture);
}

void ScheduleGrid::invalidate()
{
    m_stale = true;
    update();
}

void ScheduleGrid::render(int current)
{
    const SkinPalette& skin = Rack::current();
    const qreal dpr = devicePixelRatioF();
    // The pixmap holds device pixels, and the ratio set on it lets the painter work in the same
    // logical coordinates as the rectangle functions. The transparent fill is needed because a new
    // pixmap's contents are undefined.
    m_picture = QPixmap(size() * dpr);
    m_picture.setDevicePixelRatio(dpr);
    m_picture.fill(Qt::transparent);
    m_pictureKey = current;
    m_stale = false;
    QPainter p(&m_picture);
    p.setRenderHint(QPainter::Antialiasing);

    p.setPen(skin.cyan);
    p.setFont(RackFonts::label(11, QFont::Bold));
    for (int d = 0; d < 7; ++d)
        p.drawText(dayHeaderRect(d), Qt::AlignCenter, QString::fromLatin1(kDays[d]).toUpper());
    p.setPen(skin.textDim);
    p.setFont(RackFonts::label(11, QFont::DemiBold));
    for (int h = 0; h < 24; ++h)
        p.drawText(hourLabelRect(h), Qt::AlignVCenter | Qt::AlignLeft, QString::asprintf("%02d:00", h));

    const QFont cellFont = RackFonts::label(9, QFont::DemiBold);
    const qreal textWidth = m_cellWidth - 8;
    // Each clock's text is fitted once per paint, not once per cell.
    QHash<int64_t, CellText> texts;
    const CellText none = fitted(QStringLiteral("—"), cellFont, textWidth);
    QColor emptyFill = skin.steel0;
    emptyFill.setAlphaF(0.6f);
    for (int d = 0; d < 7; ++d) {
        for (int h = 0; h < 24; ++h) {
            const QRectF box = cellRect(d, h);
            // Wednesday 15:00 is 2 * 24 + 15 = 63.
            const int key = d * 24 + h;
            const auto cell = m_store.schedule().find(key);
            const HourClock* clock = cell == m_store.schedule().end() ? nullptr : m_store.clock(cell->second);
            QColor fill = emptyFill;
            if (clock) {
                fill = SchedulingRules::clockColor(clock->id);
                fill.setAlphaF(0.85f);
            }
            const bool now = key == current;
            const qreal stroke = now ? 2 : 1;
            p.setPen(QPen(now ? skin.amber : skin.hairline, stroke));
            p.setBrush(fill);
            // A pen is centred on its path, so the box is drawn in by half the stroke. The 2 point
            // amber outline thus stays inside its cell like the 1 point one.
            p.drawRoundedRect(box.adjusted(stroke / 2, stroke / 2, -stroke / 2, -stroke / 2), 5, 5);
            const CellText* text = &none;
            if (clock) {
                auto found = texts.find(clock->id);
                if (found == texts.end())
                    found = texts.insert(clock->id, fitted(clock->name.toUpper(), cellFont, textWidth));
                // The pointer into the hash is used before the next insertion, which could move
                // the entries.
                text = &found.value();
            }
            p.setPen(clock ? skin.steel0 : skin.textDim);
            p.setFont(text->font);
            p.drawText(box.adjusted(4, 0, -4, 0), Qt::AlignCenter, text->text);
        }
    }
}

// Headers are tested first, then each hour's label and its seven cells. A header or label takes a
// press of another button without a signal; presses in the gaps go on to QWidget.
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
                QToolTip::showText(help->globalPos(),
                                   QStringLiteral("Set every hour of ") + QString::fromLatin1(kDays[d]),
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
        // Over cells and gaps there is no tip: one still showing from a header or label is taken
        // down and the event is left ignored.
        QToolTip::hideText();
        event->ignore();
        return true;
    }
    return QWidget::event(event);
}

} // namespace quorvane
