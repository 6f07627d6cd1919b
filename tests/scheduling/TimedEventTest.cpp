/*
 * Checks when timed events fire, how they describe themselves and how the store keeps them. An
 * hourly event spreads its marks over the hour from secondsPastHour; the other modes use
 * secondsOfDay with a weekday, counted from Monday as 0, or a date. nextFire and dueOccurrences
 * work those fields out in local time, so their tests set the Berlin zone and write the expected
 * moments in UTC. The store test compares the list in memory with the rows in the database after
 * saves, reloads and a removal.
 */
#include "core/Database.h"
#include "support/ScopedTimeZone.h"
#include "support/TempStation.h"
#include "scheduling/TimedEventStore.h"

#include <gtest/gtest.h>

using namespace quorvane;
using test::utc;

namespace {

TimedEvent hourly(int pastHour, int times)
{
    TimedEvent e;
    e.repeatMode = EventRepeat::hourly;
    e.secondsPastHour = pastHour;
    e.timesPerHour = times;
    return e;
}

TimedEvent atTime(EventRepeat mode, int secondsOfDay, int weekday = 0)
{
    TimedEvent e;
    e.repeatMode = mode;
    e.secondsOfDay = secondsOfDay;
    e.weekday = weekday;
    return e;
}

} // namespace

TEST(TimedEvent, HourlyMarksAndSummaries)
{
    struct Case {
        TimedEvent event;
        std::vector<int> marks;
        QString summary;
    };
    TimedEvent once = atTime(EventRepeat::once, 9 * 3600 + 5);
    // Noon UTC keeps the local date on the 29th in zones up to just under twelve hours away, as
    // this test sets no zone.
    once.date = utc(2024, 3, 29, 12); // a Friday
    // Marks step by 3600 divided by the count, in whole seconds, and wrap at the hour: 3000 with
    // two a hour gives 3000 and 4800 - 3600 = 1200, listed in rising order. Seven an hour step by
    // 514, so the last is 6 * 514 = 3084. Out-of-range values are brought to the nearest valid
    // one: -5 becomes 0, 3700 becomes 3599, a count below 1 becomes 1, and for the summary weekday
    // -1 reads as Monday and 9 as Sunday.
    const Case cases[] = {
        {hourly(600, 4), {600, 1500, 2400, 3300}, "4\u00d7 an hour at :10, :25, :40, :55"},
        {hourly(3000, 2), {1200, 3000}, "2\u00d7 an hour at :20, :50"},
        {hourly(0, 7),
         {0, 514, 1028, 1542, 2056, 2570, 3084},
         "7\u00d7 an hour at :00, :08:34, :17:08, :25:42, "
         ":34:16, :42:50, :51:24"},
        {hourly(300, 1), {300}, "Every hour at :05"},
        {hourly(-5, 0), {0}, "Every hour at :00"},
        {hourly(3700, -3), {3599}, "Every hour at :59:59"},
        {hourly(90, 1), {90}, "Every hour at :01:30"},
        {atTime(EventRepeat::daily, 68400), {}, "Every day at 19:00:00"},
        {atTime(EventRepeat::weekly, 68400, 4), {}, "Fridays at 19:00:00"},
        {atTime(EventRepeat::weekly, 3723, -1), {}, "Mondays at 01:02:03"},
        {atTime(EventRepeat::weekly, 0, 9), {}, "Sundays at 00:00:00"},
        {once, {}, "Fri 29 Mar at 09:00:05"},
        {atTime(EventRepeat::once, 68400), {}, "Once at 19:00:00 \u2014 no date set"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.summary.toStdString());
        if (c.event.repeatMode == EventRepeat::hourly) {
            EXPECT_EQ(c.event.hourlyOffsets(), c.marks);
        }
        EXPECT_EQ(c.event.summary(), c.summary);
    }
    // The count stops at 60, which makes the step one minute.
    const TimedEvent many = hourly(0, 61);
    EXPECT_EQ(many.hourlyOffsets().size(), 60u);
    EXPECT_TRUE(many.summary().startsWith("60\u00d7 an hour at :00, :01, :02"));
}

TEST(TimedEvent, NextFireReportsOccurrencesUpToTwoMinutesPast)
{
    test::ScopedTimeZone berlin("Europe/Berlin");
    const double tenAM = utc(2024, 1, 10, 9); // Wednesday 10:00 CET
    TimedEvent daily = atTime(EventRepeat::daily, 36000);
    TimedEvent friday = atTime(EventRepeat::weekly, 36000, 4);
    TimedEvent nowhere = atTime(EventRepeat::weekly, 36000, 7);
    TimedEvent once = atTime(EventRepeat::once, 36000);
    // Copied before the date is set on the next line, so this one stays without a date.
    TimedEvent undated = once;
    once.date = tenAM + 5 * 3600;      // any moment of that day
    TimedEvent marks = hourly(600, 2); // :10 and :40
    TimedEvent disabled = daily;
    disabled.enabled = false;
    struct Case {
        const char* what;
        // A reference, so the events above must outlive the table.
        const TimedEvent& event;
        double after;
        std::optional<double> expected;
    };
    // The limit of 120 s is inclusive: at 10:02:00 the 10:00 event is still reported, at 10:02:01
    // the answer is the next occurrence, or none for a single date. For the hourly marks, 10:41
    // still gives 10:40, while 10:43 is 180 s past it and gives 11:10. A weekday of 7 never fires,
    // although the summary would clamp it.
    const Case cases[] = {
        {"daily asked 90 s late", daily, tenAM + 90, tenAM},
        {"daily asked exactly 120 s late", daily, tenAM + 120, tenAM},
        {"daily asked 121 s late", daily, tenAM + 121, tenAM + 86400},
        {"weekly two days on", friday, tenAM + 121, tenAM + 2 * 86400},
        {"weekly on its own day a week on", friday, tenAM + 2 * 86400 + 200, tenAM + 9 * 86400},
        {"weekday out of range", nowhere, tenAM, std::nullopt},
        {"once today", once, tenAM - 3600, tenAM},
        {"once more than 120 s past", once, tenAM + 121, std::nullopt},
        {"once without a date never", undated, tenAM - 3600, std::nullopt},
        {"hourly mark 60 s past", marks, tenAM + 41 * 60, tenAM + 40 * 60},
        {"hourly into the next hour", marks, tenAM + 43 * 60, tenAM + 70 * 60},
        {"disabled", disabled, tenAM, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.event.nextFire(c.after), c.expected);
    }
}

TEST(TimedEvent, DueOccurrencesAndTheDaysOfChange)
{
    test::ScopedTimeZone berlin("Europe/Berlin");
    TimedEvent marks = hourly(0, 2);
    marks.enabled = false; // the Auto DJ asks only enabled events; the list does not look
    // Asked at 10:20 local time, it returns the marks of the hour before and of the current hour,
    // including 10:30, which is still to come.
    EXPECT_EQ(marks.dueOccurrences(utc(2024, 1, 10, 9, 20)),
              (std::vector<double>{utc(2024, 1, 10, 8), utc(2024, 1, 10, 8, 30), utc(2024, 1, 10, 9),
                                   utc(2024, 1, 10, 9, 30)}));
    EXPECT_TRUE(atTime(EventRepeat::weekly, 0, 7).dueOccurrences(utc(2024, 1, 10, 9)).empty());
    EXPECT_TRUE(atTime(EventRepeat::once, 0).dueOccurrences(utc(2024, 1, 10, 9)).empty());

    // The time of day counts elapsed from midnight: on the spring day 19:00 falls at 20:00
    // on the wall clock, on the autumn day at 18:00.
    const TimedEvent evening = atTime(EventRepeat::daily, 68400);
    // Midnight on 31 March is 23:00 UTC the evening before, and 19 hours on is 18:00 UTC. On 27
    // October midnight is 22:00 UTC, which gives 17:00.
    EXPECT_EQ(evening.dueOccurrences(utc(2024, 3, 31, 12)), std::vector<double>{utc(2024, 3, 31, 18)});
    EXPECT_EQ(evening.dueOccurrences(utc(2024, 10, 27, 12)), std::vector<double>{utc(2024, 10, 27, 17)});
    // Across the night of change the next fire lands on the next day's occurrence.
    EXPECT_EQ(evening.nextFire(utc(2024, 3, 30, 19)), utc(2024, 3, 31, 18));

    // The second pass of the repeated hour has its own marks.
    const TimedEvent late = hourly(3000, 1); // :50
    // The clocks go back at 01:00 UTC, so 00:50 and 01:50 UTC both read 02:50 in Berlin.
    EXPECT_EQ(late.nextFire(utc(2024, 10, 27, 1, 30)), utc(2024, 10, 27, 1, 50));
    EXPECT_EQ(late.dueOccurrences(utc(2024, 10, 27, 1, 30)),
              (std::vector<double>{utc(2024, 10, 27, 0, 50), utc(2024, 10, 27, 1, 50)}));
}

TEST(TimedEventStore, RoundTripWithOddStoredValuesAndInMemoryEdits)
{
    test::TempStation station;
    Database db(station.path("radio.sqlite"));
    db.exec("INSERT INTO tracks(id, path, title) VALUES(5, '/news.wav', 'News')");
    db.exec("INSERT INTO timed_events(id, name, track_id, repeat_mode, weekday, on_date, seconds_of_day, "
            "enabled, "
            "interrupt, times_per_hour, transition, overlap_seconds, seconds_past_hour, stay) VALUES"
            "(1, 'News', 5, 'daily', 2, 1711886400.5, 68400, 0, 0, 4, 'cut', 3, 120, 'under'),"
            "(2, 'Odd', NULL, 'fortnightly', 9, NULL, 3600, 1, 1, -2, 'swoosh', NULL, 4000, 'hover')");
    TimedEventStore store(db);
    ASSERT_EQ(store.events().size(), 2u);
    // The second row comes first because 3600 sorts before 68400. Unknown words fall back to a
    // default and the count is raised to 1 on loading, but weekday 9 and 4000 seconds past the
    // hour are kept as stored.
    const TimedEvent& odd = store.events()[0]; // by time of day
    EXPECT_EQ(odd.repeatMode, EventRepeat::weekly);
    EXPECT_EQ(odd.transition, SlotTransition::crossfade);
    EXPECT_EQ(odd.stay, SlotStay::stop);
    EXPECT_EQ(odd.timesPerHour, 1);
    EXPECT_EQ(odd.weekday, 9);
    EXPECT_EQ(odd.secondsPastHour, 4000);
    EXPECT_EQ(odd.date, std::nullopt);
    // A copy, so it still holds these values when it is saved again after the row has been changed
    // by SQL.
    TimedEvent news = store.events()[1];
    EXPECT_EQ(news, (TimedEvent{1, "News", 5, std::nullopt, EventRepeat::daily, 2, 1711886400.5, 68400, 120,
                                4, false, false, SlotTransition::cut, 3, SlotStay::under}));

    // A save writes the raised and clamped values; memory keeps the event as given until reload.
    TimedEvent edited = odd;
    edited.name = "Station ID";
    EXPECT_TRUE(store.save(edited));
    EXPECT_EQ(store.events()[0], edited);
    store.reload();
    EXPECT_EQ(store.events()[0].secondsPastHour, 3599);
    EXPECT_EQ(store.events()[0].name, "Station ID");

    // An equal event writes nothing: a change behind the store's back stays.
    db.exec("UPDATE timed_events SET name='Behind' WHERE id=1");
    EXPECT_TRUE(store.save(news));
    EXPECT_EQ(
        db.query("SELECT name FROM timed_events WHERE id=1", {}, [](const DBRow& r) { return r.text(0); }),
        std::vector<QString>{"Behind"});

    // An id the store does not hold changes nothing in memory.
    TimedEvent stranger = news;
    stranger.id = 77;
    EXPECT_FALSE(store.save(stranger));
    EXPECT_EQ(store.events().size(), 2u);

    // Checked once in memory and once after a reload, which shows that the row itself is gone.
    store.remove(1);
    ASSERT_EQ(store.events().size(), 1u);
    store.reload();
    EXPECT_EQ(store.events().size(), 1u);
    EXPECT_EQ(store.events()[0].id, 2);
}
