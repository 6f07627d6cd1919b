/*
 * Shows the current hour clock's name at the left and the time of day at the right. refresh() is
 * the one place that reads the station clock and the schedule; it runs on a one-second timer and
 * whenever the clock store reports a change. It stores two finished strings, and paintEvent()
 * draws only those.
 */
#include "ui/screens/shell/ClockLine.h"

#include "core/Clock.h"
#include "scheduling/ClockStore.h"
#include "ui/toolkit/Rack.h"
#include "ui/toolkit/RackFonts.h"
#include "ui/toolkit/RackGlow.h"

#include <QFontMetricsF>
#include <QLocale>
#include <QPainter>

#include <cmath>

namespace quorvane {

namespace {
QFont nameFont()
{
    return RackFonts::label(9, QFont::DemiBold);
}
QFont timeFont()
{
    return RackFonts::label(20, QFont::Bold);
}
} // namespace

ClockLine::ClockLine(ClockStore& clocks, QWidget* parent) : QWidget(parent), m_clocks(clocks)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_timer.setInterval(1000);
    connect(&m_timer, &QTimer::timeout, this, &ClockLine::refresh);
    // A new schedule shows at once, not at the next second.
    connect(&clocks, &ClockStore::scheduleChanged, this, &ClockLine::refresh);
    connect(&clocks, &ClockStore::clocksChanged, this, &ClockLine::refresh);
    m_timer.start();
    // Fills both texts at once; otherwise the line would stay blank until the first tick.
    refresh();
}

// Takes the locale's short format and adds seconds after the minutes where it has none: "h:mm AP"
// becomes "h:mm:ss AP". Working on the format keeps the locale's order, separators and AM/PM
// marker. A format without "mm" is used unchanged.
QString ClockLine::formatTimeOfDay(const QTime& time)
{
    const QLocale locale;
    QString format = locale.timeFormat(QLocale::ShortFormat);
    if (!format.contains(QLatin1Char('s'))) {
        const qsizetype minutes = format.indexOf(QLatin1String("mm"));
        if (minutes >= 0)
            format.insert(minutes + 2, QLatin1String(":ss"));
    }
    return locale.toString(time, format);
}

void ClockLine::refresh()
{
    const Date t = now();
    const HourClock* clock = m_clocks.clockFor(t);
    const QString name = clock ? clock->name.toUpper() : QStringLiteral("NO CLOCK");
    const QString time = formatTimeOfDay(toDateTime(t).time());
    // Skips the repaint when neither text has changed, as when a store signal arrives within the
    // same second.
    if (name == m_clockName && time == m_time)
        return;
    m_clockName = name;
    m_time = time;
    update();
}

QSize ClockLine::sizeHint() const
{
    return {250, int(std::ceil(QFontMetricsF(timeFont()).height()))};
}

void ClockLine::paintEvent(QPaintEvent*)
{
    const SkinPalette& skin = Rack::current();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QFont big = timeFont();
    const QFontMetricsF bigMetrics(big);
    // Centres the time's ascent and descent in the height: 24 high with ascent 18 and descent 6
    // puts the baseline at 18.
    const qreal baseline = (height() + bigMetrics.ascent() - bigMetrics.descent()) / 2;
    const qreal timeWidth = bigMetrics.horizontalAdvance(m_time);
    const QPointF timeAt(width() - timeWidth, baseline);
    QColor glow = skin.cyan;
    glow.setAlphaF(0.6);
    // The glow goes down first, so the sharp digits drawn next lie on top of it.
    RackGlow::paintText(painter, m_time, big, timeAt, glow, skin.glow ? 4 : 0);
    painter.setFont(big);
    painter.setPen(skin.cyan);
    painter.drawText(timeAt, m_time);

    // The clock's name shares the time's first baseline.
    const QFont small = nameFont();
    painter.setFont(small);
    painter.setPen(skin.textDim);
    // The name ends at least 8 pixels before the time and is elided to fit, so the time is never
    // covered.
    const qreal room = std::max<qreal>(0, timeAt.x() - 8);
    painter.drawText(QPointF(0, baseline),
                     QFontMetricsF(small).elidedText(m_clockName, Qt::ElideRight, room));
}

} // namespace quorvane
