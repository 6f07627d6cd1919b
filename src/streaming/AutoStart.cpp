#include "streaming/AutoStart.h"

#include "scheduling/AutoDJ.h"
#include "core/Clock.h"
#include "streaming/StreamingHub.h"
#include "core/UserDefaults.h"

#include <QJsonArray>

#include <algorithm>
#include <cmath>

namespace quorvane {

namespace {
const QString kEnabled = "autoStart.enabled";
const QString kMinute = "autoStart.minute";
const QString kWeekdays = "autoStart.weekdays";
const QString kStream = "autoStart.stream";
const QString kFiredOn = "autoStart.firedOn";

bool isWholeNumber(const QJsonValue& v)
{
    return v.isDouble() && std::isfinite(v.toDouble()) && std::trunc(v.toDouble()) == v.toDouble() &&
           std::fabs(v.toDouble()) < 1e9;
}
} // namespace

AutoStart::AutoStart(AutoDJ& dj, StreamingHub& hub, QObject* parent) : QObject(parent), m_dj(dj), m_hub(hub)
{
    const UserDefaults& d = UserDefaults::standard();
    const QJsonValue enabled = d.value(kEnabled);
    m_enabled = enabled.isBool() && enabled.toBool();
    const QJsonValue minute = d.value(kMinute);
    m_minuteOfDay = isWholeNumber(minute) ? int(minute.toDouble()) : 360;
    const QJsonValue days = d.value(kWeekdays);
    if (days.isArray()) {
        const QJsonArray list = days.toArray();
        if (std::all_of(list.begin(), list.end(), [](const QJsonValue& v) { return isWholeNumber(v); }))
            for (const QJsonValue& v : list)
                m_weekdays.insert(int(v.toDouble()));
    }
    const QJsonValue stream = d.value(kStream);
    m_alsoStream = stream.isBool() ? stream.toBool() : true;
    m_firedOn = d.value(kFiredOn).toString();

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
    const QDateTime local = toDateTime(now());
    const QDateTime at(local.date(), QTime(m_minuteOfDay / 60, m_minuteOfDay % 60));
    return at.isValid() ? fromDateTime(at) : now();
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
    UserDefaults& d = UserDefaults::standard();
    d.setValue(kEnabled, m_enabled);
    d.setValue(kMinute, m_minuteOfDay);
    QList<int> days = m_weekdays.values();
    std::sort(days.begin(), days.end());
    QJsonArray list;
    for (int day : days)
        list.append(day);
    d.setValue(kWeekdays, list);
    d.setValue(kStream, m_alsoStream);
    Q_EMIT changed();
}

void AutoStart::armedToday()
{
    if (currentMinute() < m_minuteOfDay && m_firedOn == today()) {
        m_firedOn.clear();
        UserDefaults::standard().setValue(kFiredOn, QString());
    }
}

void AutoStart::check()
{
    if (!m_enabled || currentMinute() != m_minuteOfDay)
        return;
    // Qt counts Monday 1 … Sunday 7; the alarm's days are Sunday 1 … Saturday 7.
    const int weekday = toDateTime(now()).date().dayOfWeek() % 7 + 1;
    if (!m_weekdays.isEmpty() && !m_weekdays.contains(weekday))
        return;
    const QString date = today();
    if (m_firedOn == date)
        return;
    m_firedOn = date;
    UserDefaults::standard().setValue(kFiredOn, date);
    fireNow();
}

void AutoStart::fireNow()
{
    m_lastFired = now();
    Q_EMIT changed();
    m_dj.setAuto(true);
    if (m_alsoStream && !m_hub.config().servers.empty()) {
        const QUuid first = m_hub.config().servers.front().id;
        if (!m_hub.hasClient(first))
            m_hub.connect(first);
    }
}

} // namespace quorvane
