/*
 * Runs a daily alarm: a timer calls check(), which compares local time with the saved minute and
 * weekdays and passes a match to fireNow(). Settings are read once at construction, and each
 * setter writes them all back through save(). The stored date m_firedOn limits the timed start to
 * one per day, and armedToday() lifts that limit when the minute is moved ahead.
 */
#include "streaming/AutoStart.h"

#include "scheduling/AutoDJ.h"
#include "core/Calendar.h"
#include "core/Clock.h"
#include "streaming/StreamingHub.h"
#include "core/StationDefaults.h"

#include <QJsonArray>

#include <algorithm>
#include <cmath>

namespace quorvane {

namespace {
bool isWholeNumber(const QJsonValue& v)
{
    // The size limit keeps the later cast to int in range.
    return v.isDouble() && std::isfinite(v.toDouble()) && std::trunc(v.toDouble()) == v.toDouble() &&
           std::fabs(v.toDouble()) < 1e9;
}
} // namespace

AutoStart::AutoStart(AutoDJ& dj, StreamingHub& hub, QObject* parent) : QObject(parent), m_dj(dj), m_hub(hub)
{
    m_enabled = settings::autoStartEnabled.read();
    m_minuteOfDay = settings::autoStartMinute.read();
    const QJsonArray days = settings::autoStartWeekdays.read();
    // The list is taken whole or not at all: one entry that is not a whole number leaves the set
    // empty, which means every day.
    if (std::all_of(days.begin(), days.end(), [](const QJsonValue& v) { return isWholeNumber(v); }))
        for (const QJsonValue& v : days)
            m_weekdays.insert(int(v.toDouble()));
    m_alsoStream = settings::autoStartStream.read();
    m_firedOn = settings::autoStartFiredOn.read();

    m_timer.setInterval(kCheckMs);
    QObject::connect(&m_timer, &QTimer::timeout, this, &AutoStart::check);
    m_timer.start();
}

void AutoStart::setEnabled(bool on)
{
    m_enabled = on;
    save();
    armedToday();
}

void AutoStart::setMinuteOfDay(int minute)
{
    m_minuteOfDay = minute;
    save();
    armedToday();
}

void AutoStart::setWeekdays(const QSet<int>& days)
{
    m_weekdays = days;
    save();
}

void AutoStart::setAlsoStream(bool on)
{
    m_alsoStream = on;
    save();
}

Date AutoStart::time() const
{
    // A start minute in the hour that spring skips moves forward by the gap: 02:30 is 03:30.
    return Calendar::atLocalTime(Calendar::local(now()).date, m_minuteOfDay * 60);
}

void AutoStart::setTime(Date t)
{
    const QTime local = toDateTime(t).time();
    setMinuteOfDay(local.hour() * 60 + local.minute());
}

QString AutoStart::timeText() const
{
    return QString::asprintf("%02d:%02d", m_minuteOfDay / 60, m_minuteOfDay % 60);
}

int AutoStart::currentMinute()
{
    const QTime t = toDateTime(now()).time();
    return t.hour() * 60 + t.minute();
}

QString AutoStart::today()
{
    return toDateTime(now()).date().toString("yyyy-MM-dd");
}

void AutoStart::save()
{
    settings::autoStartEnabled.write(m_enabled);
    settings::autoStartMinute.write(m_minuteOfDay);
    // A QSet has no fixed order, so sorting makes the same days give the same stored list.
    QList<int> days = m_weekdays.values();
    std::sort(days.begin(), days.end());
    QJsonArray list;
    for (int day : days)
        list.append(day);
    settings::autoStartWeekdays.write(list);
    settings::autoStartStream.write(m_alsoStream);
    Q_EMIT changed();
}

void AutoStart::armedToday()
{
    // Fired at 06:00 and moved at 08:00 to 09:00, the alarm fires again today (480 < 540); moved
    // to 07:00, it stays spent.
    if (currentMinute() < m_minuteOfDay && m_firedOn == today()) {
        m_firedOn.clear();
        settings::autoStartFiredOn.write(QString());
    }
}

void AutoStart::check()
{
    // Only the exact minute matches, so a start that passes while the program is not running is
    // not made up later.
    if (!m_enabled || currentMinute() != m_minuteOfDay)
        return;
    // Qt counts Monday 1 … Sunday 7; the alarm's days are Sunday 1 … Saturday 7.
    const int weekday = toDateTime(now()).date().dayOfWeek() % 7 + 1;
    if (!m_weekdays.isEmpty() && !m_weekdays.contains(weekday))
        return;
    const QString date = today();
    if (m_firedOn == date)
        return;
    // The date is stored before firing because fireNow() emits changed(): a listener that calls
    // check() then finds today already spent.
    m_firedOn = date;
    settings::autoStartFiredOn.write(date);
    fireNow();
}

void AutoStart::fireNow()
{
    m_lastFired = now();
    Q_EMIT changed();
    m_dj.setAuto(true);
    if (m_alsoStream && !m_hub.config().servers.empty()) {
        const QUuid first = m_hub.config().servers.front().id;
        // A server that already has a client is left as it is.
        if (!m_hub.hasClient(first))
            m_hub.connect(first);
    }
}

} // namespace quorvane
