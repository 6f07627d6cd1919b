/*
 * Pins the text form of a week's schedule in both directions. exportText writes one line a day
 * from a map of hour keys to clock ids; parse reads such lines back as assignments of day, hour
 * and clock, and collects a message for a name it cannot match. An assignment without an id means
 * an hour that is to be empty, which differs from no assignment at all.
 */
#include "scheduling/ScheduleTextFormat.h"

#include <gtest/gtest.h>

using namespace quorvane;
using namespace quorvane::ScheduleTextFormat;

namespace {

// The ids run from 1 in list order, so the expected ids below can be read off this list: Jazz is
// 2, News 4, C 6.
const std::vector<HourClock> kClocks = {
    {1, "Night", {}}, {2, "Jazz", {}}, {3, "Breakfast", {}}, {4, "News", {}}, {5, "A", {}}, {6, "C", {}},
};

Assignment at(int day, int hour, std::optional<int64_t> id)
{
    return {day, hour, id};
}

} // namespace

TEST(ScheduleTextFormat, AnExportedWeekParsesBackToTheSame168Hours)
{
    WeekSchedule week;
    for (int key = 0; key < 168; ++key)
        if (key % 5 != 0) // every fifth hour stays empty
            week[key] = kClocks[key % kClocks.size()].id;
    // 100 is a multiple of 5, so the loop left this hour empty; the id 99 belongs to none of the
    // clocks.
    week[100] = 99; // a cell whose clock is gone exports as an empty hour

    const QString text = exportText(week, kClocks);
    EXPECT_TRUE(text.startsWith("Monday: 00:00=\u2014 | 01:00=Jazz | 02:00=Breakfast | "));
    EXPECT_TRUE(text.endsWith("22:00=A | 23:00=C\n"));
    EXPECT_EQ(text.count('\n'), 7);

    const ParseResult parsed = parse(text, kClocks);
    EXPECT_TRUE(parsed.unmatched.isEmpty());
    // Empty hours must come back too, as assignments without an id; otherwise the count would fall
    // short of 168 and the index below would no longer equal the hour key.
    ASSERT_EQ(parsed.assignments.size(), 168u);
    for (int key = 0; key < 168; ++key) {
        SCOPED_TRACE(key);
        const auto it = week.find(key);
        const std::optional<int64_t> expected =
            it != week.end() && key != 100 ? std::optional<int64_t>(it->second) : std::nullopt;
        EXPECT_EQ(parsed.assignments[key], at(key / 24, key % 24, expected));
    }
}

TEST(ScheduleTextFormat, ParsingIsForgivingAboutDaysHoursSeparatorsAndWords)
{
    struct Case {
        const char* line;
        std::vector<Assignment> assignments;
        QStringList unmatched = {};
    };
    // Day numbers count from 1 and need a separator after them, so "3- News" is Wednesday and "3
    // News" is nothing. A cell without an hour takes the next position, and a blank cell uses none
    // up: in "Mon: A | | C" the last name lands on 01:00. Hours past 23 are dropped. In "07:00
    // Jazz" the colon after 07 ends the hour for want of an equals sign, leaving "00 Jazz" as the
    // name.
    const std::vector<Case> cases = {
        {"# Monday: 00:00=Night", {}},
        {"MONDAY - 7=Jazz", {at(0, 7, 2)}},
        {"Mon,Jazz,Jazz", {at(0, 0, 2), at(0, 1, 2)}},
        {"Day 3: 09:00=News", {at(2, 9, 4)}},
        {"3- News", {at(2, 0, 4)}},
        {"3 News", {}},
        {"8: News", {}},
        {"3", {}},
        {"monkey: 01:00=Jazz", {}},
        {"Thursday: 06:00 = Breakfast", {at(3, 6, 3)}},
        {"thurs: [6:00] = breakfast", {at(3, 6, 3)}},
        {"Mon: A | | C", {at(0, 0, 5), at(0, 1, 6)}},
        {"Tue: 07:00 Jazz", {}, {"Tuesday 07:00: \u201c00 Jazz\u201d \u2014 no clock with that name"}},
        {"wed\t24=Jazz;99=Jazz;5=Jazz", {at(2, 5, 2)}},
        {"Friday: 18:00=Late Jam", {}, {"Friday 18:00: \u201cLate Jam\u201d \u2014 no clock with that name"}},
        {"Sun: 03:00=off | 04:00= | 05:00=NONE | 06:00=- | 07:00=\u2014 | 08:00=Empty",
         {at(6, 3, std::nullopt), at(6, 4, std::nullopt), at(6, 5, std::nullopt), at(6, 6, std::nullopt),
          at(6, 7, std::nullopt), at(6, 8, std::nullopt)}},
        {"  sat :: ,  Night  ", {at(5, 0, 1)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const ParseResult r = parse(QString::fromUtf8(c.line), kClocks);
        EXPECT_EQ(r.assignments, c.assignments);
        EXPECT_EQ(r.unmatched, c.unmatched);
    }
}

TEST(ScheduleTextFormat, TheTwentyFifthCellAndAfterAreIgnored)
{
    QStringList cells;
    for (int i = 0; i < 26; ++i)
        cells << "Jazz";
    // Its hour would be valid, but the cell is the 26th and is dropped by its position.
    cells[25] = "3=Night"; // with or without a prefix
    const ParseResult r = parse("Mon: " + cells.join("|"), kClocks);
    ASSERT_EQ(r.assignments.size(), 24u);
    EXPECT_EQ(r.assignments.back(), at(0, 23, 2));
}

TEST(ScheduleTextFormat, AnyLineEndingReadsTheSame)
{
    // The third and fourth texts use the Unicode line and paragraph separators; the fourth also
    // holds a blank line and a trailing next-line character, which must add no assignment.
    const QString lines[] = {"Mon: Night\r\nTue: Jazz\r\n", "Mon: Night\rTue: Jazz",
                             "Mon: Night\u2028Tue: Jazz", "Mon: Night\u2029\nTue: Jazz\u0085"};
    for (const QString& text : lines) {
        SCOPED_TRACE(text.toStdString());
        EXPECT_EQ(parse(text, kClocks).assignments, (std::vector<Assignment>{at(0, 0, 1), at(1, 0, 2)}));
    }
}

TEST(ScheduleTextFormat, NamesEqualAfterTrimmingAndCaseGoToTheFirstClockInListOrder)
{
    // The word "off" wins over the clock named "Off", so that cell empties the hour instead of
    // giving it id 9.
    const std::vector<HourClock> clocks = {{7, "Morning ", {}}, {8, "morning", {}}, {9, "Off", {}}};
    const ParseResult r = parse("Mon: MORNING | off", clocks);
    EXPECT_EQ(r.assignments, (std::vector<Assignment>{at(0, 0, 7), at(0, 1, std::nullopt)}));
    EXPECT_TRUE(parse("", clocks).assignments.empty());
}
