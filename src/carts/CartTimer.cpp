/*
 * Tests a timer's rule against a local hour and minute, and converts the timer to and from JSON.
 * The hour window and the minute rule are separate tests, and a timer is due only when both pass.
 * Reading is all or nothing, so one bad field rejects the whole timer.
 */
#include "carts/CartTimer.h"

#include <QJsonArray>

#include <algorithm>
#include <cmath>
#include <limits>

namespace quorvane {

namespace {
/// A whole number an int holds. The range is checked on the double: converting one outside
/// it to int first is undefined, and could pass a damaged value as some other number.
std::optional<int> wholeNumber(const QJsonValue& value)
{
    if (!value.isDouble())
        return std::nullopt;
    const double d = value.toDouble();
    // 30.0 passes, while 2.5 is refused rather than rounded.
    if (!std::isfinite(d) || std::trunc(d) != d || d < double(std::numeric_limits<int>::min()) ||
        d > double(std::numeric_limits<int>::max()))
        return std::nullopt;
    return int(d);
}
} // namespace

bool CartTimer::inWindow(int hour) const
{
    // Equal hours give a window of one hour. From 22 to 5 takes the wrapped case below: 23 and 3
    // are inside, 12 is not.
    if (toHour >= fromHour)
        return hour >= fromHour && hour <= toHour;
    return hour >= fromHour || hour <= toHour;
}

bool CartTimer::matches(int hour, int minute) const
{
    if (mode == Mode::minutes)
        return std::find(minutes.begin(), minutes.end(), minute) != minutes.end();
    // Testing the interval first keeps zero out of the remainder. The count restarts at midnight:
    // an interval of 7 matches 23:55 (minute 1435) and then 00:00, five minutes later.
    return interval >= 1 && (hour * 60 + minute) % interval == 0;
}

QString CartTimer::modeText(Mode mode)
{
    return mode == Mode::every ? QStringLiteral("every") : QStringLiteral("minutes");
}

QJsonObject CartTimer::toJson() const
{
    QJsonArray list;
    for (int m : minutes)
        list.append(m);
    return {{"id", id.toString(QUuid::WithoutBraces)},
            {"slot", slot},
            {"enabled", enabled},
            {"mode", modeText(mode)},
            {"minutes", list},
            {"interval", interval},
            {"onlyInAuto", onlyInAuto},
            {"fromHour", fromHour},
            {"toHour", toHour}};
}

std::optional<CartTimer> CartTimer::fromJson(const QJsonObject& o)
{
    CartTimer t;
    // A missing or malformed id becomes a null id, which the check below refuses.
    t.id = QUuid::fromString(o.value("id").toString());
    const QString mode = o.value("mode").toString();
    const auto slot = wholeNumber(o.value("slot"));
    const auto interval = wholeNumber(o.value("interval"));
    const auto from = wholeNumber(o.value("fromHour"));
    const auto to = wholeNumber(o.value("toHour"));
    // This tests that the numbers are present, not their values, so 0 is accepted; the
    // dereferences further down rely on it.
    if (t.id.isNull() || !slot || !interval || !from || !to || !o.value("enabled").isBool() ||
        !o.value("onlyInAuto").isBool() || !o.value("minutes").isArray() ||
        (mode != "minutes" && mode != "every"))
        return std::nullopt;
    // A new timer starts with minute 0 in its list, which would otherwise be added to every timer
    // read.
    t.minutes.clear();
    for (const QJsonValue& v : o.value("minutes").toArray()) {
        const auto m = wholeNumber(v);
        if (!m)
            return std::nullopt;
        t.minutes.push_back(*m);
    }
    t.slot = *slot;
    t.enabled = o.value("enabled").toBool();
    t.mode = mode == "every" ? Mode::every : Mode::minutes;
    t.interval = *interval;
    t.onlyInAuto = o.value("onlyInAuto").toBool();
    t.fromHour = *from;
    t.toHour = *to;
    return t;
}

} // namespace quorvane
