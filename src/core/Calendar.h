#pragma once

#include "core/Models.h"

#include <QDate>

namespace quorvane::Calendar {

/// Local calendar arithmetic in the user's time zone (the TZ of the process; call tzset()
/// after changing it). Everything that plans by the wall clock goes through here: the hour
/// clocks, the timed events and the alarm. Safe from any thread; reads the C library's zone.

/// A point in time broken down into local calendar fields.
struct LocalTime {
    QDate date;
    int hour = 0;
    int minute = 0;
    int second = 0;
    /// 1 = Sunday … 7 = Saturday.
    int weekday = 1;
    /// Seconds east of UTC in force at that moment.
    int utcOffset = 0;
};

/// How a wall-clock time that the zone skips (the lost hour of spring) is resolved.
enum class SkippedTime {
    /// Moved forward by the length of the gap: 02:30 becomes 03:30.
    shiftByGap,
    /// The first moment after the gap: 02:30 becomes 03:00.
    nextExisting,
};

LocalTime local(Date t);

/// The start of the local hour that holds t (in a repeated hour, that pass of it).
Date startOfHour(Date t);
/// The first moment of the local day that holds t.
Date startOfDay(Date t);
/// n hours of elapsed time later.
Date addHours(Date t, int n);
/// The same wall-clock time n days later; a skipped time moves forward by the gap, a
/// repeated one takes its first pass.
Date addDays(Date t, int n);
/// The moment at `secondsOfDay` wall-clock seconds into a local date; a repeated time takes
/// its first pass.
Date atLocalTime(const QDate& date, int secondsOfDay, SkippedTime skipped = SkippedTime::shiftByGap);

/// 1 = Sunday … 7 = Saturday.
inline int weekday(Date t)
{
    return local(t).weekday;
}
/// The schedule's numbering: 0 = Monday … 6 = Sunday.
inline int mondayBasedDay(int sundayBasedWeekday)
{
    return (sundayBasedWeekday + 5) % 7;
}
inline int dayOfWeek(Date t)
{
    return mondayBasedDay(weekday(t));
}
inline bool isSameDay(Date a, Date b)
{
    return local(a).date == local(b).date;
}

} // namespace quorvane::Calendar
