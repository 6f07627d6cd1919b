/*
 * Checks the calendar's hour and day arithmetic in zones whose offsets make simple division by
 * 3600 or 86400 go wrong. Expected instants are built with utc(), so they don't rest on the
 * conversions under test. Each test holds a ScopedTimeZone while it calls Calendar, because the
 * calls take no zone and the expected values are true in that zone alone.
 */
#include "core/Calendar.h"
#include "support/ScopedTimeZone.h"

#include <gtest/gtest.h>

using namespace quorvane;
using test::utc;

// Berlin in 2024: clocks go forward on 31 March at 01:00 UTC (02:00 CET → 03:00 CEST) and
// back on 27 October at 01:00 UTC (03:00 CEST → 02:00 CET, so 02:00–03:00 happens twice).

TEST(Calendar, StartOfHourKeepsEachPassOfTheRepeatedHourAndFollowsHalfHourZones)
{
    {
        test::ScopedTimeZone berlin("Europe/Berlin");
        EXPECT_EQ(Calendar::startOfHour(utc(2024, 10, 27, 0, 30, 15)), utc(2024, 10, 27, 0));   // 02:30 CEST
        EXPECT_EQ(Calendar::startOfHour(utc(2024, 10, 27, 1, 30)), utc(2024, 10, 27, 1));       // 02:30 CET
        EXPECT_EQ(Calendar::startOfHour(utc(2024, 3, 31, 1, 0, 0) + 0.5), utc(2024, 3, 31, 1)); // 03:00 CEST
        EXPECT_EQ(Calendar::local(utc(2024, 10, 27, 1, 30)).hour, 2);
    }
    test::ScopedTimeZone kolkata("Asia/Kolkata"); // UTC+5:30: local hours start at half past in UTC
    // 00:10 UTC is 05:40 in Kolkata. That local hour began at 05:00, which is 23:30 UTC on the
    // previous day.
    EXPECT_EQ(Calendar::startOfHour(utc(2024, 1, 1, 0, 10)), utc(2023, 12, 31, 23, 30));
}

TEST(Calendar, DaysAreAddedOnTheWallClockAcrossBothChanges)
{
    test::ScopedTimeZone berlin("Europe/Berlin");
    struct Case {
        const char* what;
        double from;
        int days;
        double expected;
    };
    // Noon on 30 March is 11:00 UTC and the next noon is 10:00 UTC, so that day adds 23 hours, not
    // 24. Adding a fixed 86400 seconds per day would fail the noon and week rows.
    const Case cases[] = {
        {"noon before spring", utc(2024, 3, 30, 11), 1, utc(2024, 3, 31, 10)},
        {"skipped 02:30 moves on by the gap", utc(2024, 3, 30, 1, 30), 1, utc(2024, 3, 31, 1, 30)},
        {"repeated 02:30 takes its first pass", utc(2024, 10, 26, 0, 30), 1, utc(2024, 10, 27, 0, 30)},
        {"backwards over autumn", utc(2024, 10, 28, 11), -1, utc(2024, 10, 27, 11)},
        {"a week keeps the time", utc(2024, 3, 25, 18), 7, utc(2024, 4, 1, 17)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Calendar::addDays(c.from, c.days), c.expected);
    }
    EXPECT_EQ(Calendar::addHours(utc(2024, 3, 31, 0, 30), 1), utc(2024, 3, 31, 1, 30)); // elapsed time
}

TEST(Calendar, StartOfDayAndLocalTimesOnTheDaysOfChange)
{
    test::ScopedTimeZone berlin("Europe/Berlin");
    // Midnight is taken at the offset in force when the day began: 23:00 UTC under CET in March,
    // 22:00 UTC under CEST in October.
    EXPECT_EQ(Calendar::startOfDay(utc(2024, 3, 31, 12)), utc(2024, 3, 30, 23));
    EXPECT_EQ(Calendar::startOfDay(utc(2024, 10, 27, 22, 59)), utc(2024, 10, 26, 22));
    const QDate spring(2024, 3, 31);
    // 02:30 is skipped on this day. By default it moves on by the missing hour to 03:30 CEST,
    // while nextExisting stops at 03:00 CEST, the first moment after the gap.
    EXPECT_EQ(Calendar::atLocalTime(spring, 2 * 3600 + 1800), utc(2024, 3, 31, 1, 30));
    EXPECT_EQ(Calendar::atLocalTime(spring, 2 * 3600 + 1800, Calendar::SkippedTime::nextExisting),
              utc(2024, 3, 31, 1));
    EXPECT_EQ(Calendar::atLocalTime(QDate(2024, 10, 27), 2 * 3600 + 1800), utc(2024, 10, 27, 0, 30));

    // 31 March 2024 is a Sunday: 1 in the calendar's numbering, 6 in the schedule's.
    EXPECT_EQ(Calendar::weekday(utc(2024, 3, 31, 12)), 1);
    EXPECT_EQ(Calendar::dayOfWeek(utc(2024, 3, 31, 12)), 6);
    EXPECT_EQ(Calendar::dayOfWeek(utc(2024, 3, 31, 22, 10)), 0); // already Monday 00:10 CEST
    EXPECT_TRUE(Calendar::isSameDay(utc(2024, 3, 30, 23), utc(2024, 3, 31, 21, 59)));
    EXPECT_FALSE(Calendar::isSameDay(utc(2024, 3, 30, 22, 59), utc(2024, 3, 30, 23)));
}
