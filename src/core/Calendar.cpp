#include "core/Calendar.h"

#include <cmath>
#include <ctime>

namespace quorvane::Calendar {

namespace {

int utcOffsetAt(double t)
{
    const time_t whole = time_t(std::floor(t));
    tm fields{};
    localtime_r(&whole, &fields);
    return int(fields.tm_gmtoff);
}

/// Seconds since 1970 of a wall-clock time read as if it were UTC.
double wallSeconds(const QDate& date, double secondsOfDay)
{
    static const QDate epoch(1970, 1, 1);
    return double(epoch.daysTo(date)) * 86400.0 + secondsOfDay;
}

/// The moment whose local wall-clock reading is `wall`. Zones change their offset at most
/// once around any one day, so the offsets a day before and a day after are the only two
/// readings a wall time can have.
Date resolve(double wall, SkippedTime skipped)
{
    const int before = utcOffsetAt(wall - 86400.0);
    const int after = utcOffsetAt(wall + 86400.0);
    const double early = wall - before;
    const double late = wall - after;
    const bool earlyValid = utcOffsetAt(early) == before;
    const bool lateValid = utcOffsetAt(late) == after;
    if (earlyValid && lateValid)
        return std::min(early, late);
    if (earlyValid)
        return early;
    if (lateValid)
        return late;
    // The wall time falls in a gap: `early` lies after the change, `late` before it.
    if (skipped == SkippedTime::shiftByGap)
        return early;
    // Search the second at which the new offset begins.
    double lo = std::floor(std::min(early, late));
    double hi = std::ceil(std::max(early, late));
    while (hi - lo > 1) {
        const double mid = std::floor((lo + hi) / 2);
        (utcOffsetAt(mid) == before ? lo : hi) = mid;
    }
    return hi;
}

} // namespace

LocalTime local(Date t)
{
    const time_t whole = time_t(std::floor(t));
    tm fields{};
    localtime_r(&whole, &fields);
    LocalTime result;
    result.date = QDate(fields.tm_year + 1900, fields.tm_mon + 1, fields.tm_mday);
    result.hour = fields.tm_hour;
    result.minute = fields.tm_min;
    result.second = fields.tm_sec;
    result.weekday = fields.tm_wday + 1;
    result.utcOffset = int(fields.tm_gmtoff);
    return result;
}

Date startOfHour(Date t)
{
    const LocalTime lt = local(t);
    return std::floor(t) - lt.minute * 60 - lt.second;
}

Date startOfDay(Date t)
{
    return resolve(wallSeconds(local(t).date, 0), SkippedTime::nextExisting);
}

Date addHours(Date t, int n)
{
    return t + n * 3600.0;
}

Date addDays(Date t, int n)
{
    const LocalTime lt = local(t);
    const double fraction = t - std::floor(t);
    const double wall =
        wallSeconds(lt.date.addDays(n), lt.hour * 3600 + lt.minute * 60 + lt.second + fraction);
    return resolve(wall, SkippedTime::shiftByGap);
}

Date atLocalTime(const QDate& date, int secondsOfDay, SkippedTime skipped)
{
    return resolve(wallSeconds(date, secondsOfDay), skipped);
}

} // namespace quorvane::Calendar
