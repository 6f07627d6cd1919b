/*
 * Checks the free functions that plan the Auto DJ queue, with no engine or database behind them:
 * each test builds tracks and queue items in memory and compares exact results. The central one is
 * retime, which walks the queue from the end of the song on air, writes a planned start into each
 * item and returns the time the queue runs out. The other tests pin down the numbers around it:
 * overlaps, the lateness window, memory keys, drop payloads and status texts. Times are plain
 * seconds, so most tests use an arbitrary round number for the present and only the calendar tests
 * build real dates.
 */
#include "scheduling/AutoDJRules.h"

#include "core/Clock.h"

#include <gtest/gtest.h>

using namespace quorvane;
using namespace quorvane::autodj;

namespace {

/// The crossfade of 5 s a station starts with.
const TransitionSettings kDefaults;

// The path is derived from the id, so tracks with different ids also differ in path. Every other
// field keeps its default.
Track trackOf(double seconds, int64_t id = 1)
{
    Track t;
    t.id = id;
    t.path = QStringLiteral("/music/%1.wav").arg(id);
    t.duration = seconds;
    return t;
}

// The transition belongs to the incoming item: it says how this item overlaps the one before it,
// not how it ends. All items made here share track id 1, which retime does not mind.
QueueItem itemOf(double seconds, Transition transition = Transition::crossfade())
{
    QueueItem item;
    item.track = trackOf(seconds);
    item.transition = transition;
    return item;
}

// QTime gets only the hour and minute; the seconds are added afterwards as a double, so a caller
// can pass fractions such as 59.9. The date is read in the machine's own time zone.
Date localTime(int y, int m, int d, int h, int min, double s = 0)
{
    return fromDateTime(QDateTime(QDate(y, m, d), QTime(h, min))) + s;
}

} // namespace

TEST(AutoDJRules, RetimeChainsItemsFromTheEndOfTheSongOnAir)
{
    const Date now = 1'000'000;
    std::vector<QueueItem> queue{itemOf(200), itemOf(200), itemOf(200)};

    // The arguments after now are the end of the item on air and its length; the length is needed
    // because a short item on air limits the first overlap.
    const Date end = retime(queue, now, now + 30, 200, kDefaults);

    // Each start is the previous end less the 5 s crossfade: 30 - 5 = 25, then 25 + 200 - 5 = 220,
    // then 220 + 200 - 5 = 415. Nothing follows the last item, so its full 200 s count and the end
    // is 615.
    EXPECT_DOUBLE_EQ(*queue[0].plannedStart, now + 25);
    EXPECT_DOUBLE_EQ(*queue[1].plannedStart, now + 220);
    EXPECT_DOUBLE_EQ(*queue[2].plannedStart, now + 415);
    EXPECT_DOUBLE_EQ(end, now + 615);
    // With nothing queued, the end of the song on air comes back unchanged.
    std::vector<QueueItem> empty;
    EXPECT_DOUBLE_EQ(retime(empty, now, now + 30, 200, kDefaults), now + 30);
}

TEST(AutoDJRules, RetimeKeepsSmallMovesAndPinsFixedTimes)
{
    const Date now = 1'000'000;
    struct Case {
        // How far the end of the song on air shifts between the two calls, and how far the planned
        // start is expected to follow. A shift of 0.4 s leaves the old start standing; 0.5 s
        // already moves it, in either direction.
        double move;
        double expected;
    } cases[] = {{0.4, 0}, {-0.4, 0}, {0.5, 0.5}, {-0.5, -0.5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.move);
        std::vector<QueueItem> queue{itemOf(100, Transition::cut())};
        // The first call gives the item a planned start; only then does the second have an old
        // value to keep or replace.
        retime(queue, now, now + 10, 100, kDefaults);
        retime(queue, now, now + 10 + c.move, 100, kDefaults);
        EXPECT_DOUBLE_EQ(*queue[0].plannedStart, now + 10 + c.expected);
    }

    // A fixed-time Auto DJ item starts at its time; an operator item with one does not, and
    // nothing starts in the past. The long crossfade after a minute's item overlaps it by the
    // engine's 40 %, not by 100 s.
    QueueItem fixed = itemOf(60, Transition::cut());
    fixed.isAuto = true;
    fixed.hardAt = now + 500;
    QueueItem operatorFixed = fixed;
    operatorFixed.isAuto = false;
    std::vector<QueueItem> queue{fixed, operatorFixed, itemOf(60, Transition::crossfade(100))};
    // The first item waits for its fixed time, 500, though the air is free from now on. The
    // operator item follows its end at 500 + 60 = 560. The third overlaps by 0.4 × 60 = 24 s, so
    // it starts at 560 + 60 - 24 = 596 and the queue ends at 656.
    EXPECT_DOUBLE_EQ(retime(queue, now, now, 0, kDefaults), now + 656);
    EXPECT_DOUBLE_EQ(*queue[0].plannedStart, now + 500);
    EXPECT_DOUBLE_EQ(*queue[1].plannedStart, now + 560);
    EXPECT_DOUBLE_EQ(*queue[2].plannedStart, now + 596);
    std::vector<QueueItem> early{itemOf(60, Transition::crossfade(100))};
    // Here 40 % of the 200 s on air is 80 s, which would put the start 50 s before now; it is held
    // at now.
    retime(early, now, now + 30, 200, kDefaults);
    EXPECT_DOUBLE_EQ(*early[0].plannedStart, now);
}

TEST(AutoDJRules, RetimeOverlapsAShortItemOnlyAsFarAsTheEngineWill)
{
    const Date now = 1'000'000;
    // A short item, then a song coming in with the given transition: the engine starts the
    // song its lead time before the short item ends (40 % of the item for a crossfade, 80 %
    // for the overlapping kinds, at most the transition's seconds), so the song's planned
    // start lies that far before the short item's end and never before its start.
    const struct {
        const char* name;
        double shortLength;
        Transition next;
        double overlap;
    } cases[] = {
        {"a 3.5 s sweeper, default crossfade", 3.5, Transition::crossfade(), 1.4},
        {"a 3.5 s sweeper, 2 s crossfade", 3.5, Transition::crossfade(2), 1.4},
        {"a 1 s drop, 6 s duck", 1.0, Transition::duck(6, true), 0.8},
        {"a 1 s drop, 6 s side-chain", 1.0, Transition::sidechain(6, false), 0.8},
        {"a 12 s liner, default crossfade", 12.0, Transition::crossfade(), 4.8},
        {"a 20 s liner, default crossfade", 20.0, Transition::crossfade(), 5.0},
        {"a 3.5 s sweeper, cut", 3.5, Transition::cut(), 0.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<QueueItem> queue{itemOf(c.shortLength), itemOf(200, c.next)};
        // The song on air is long enough for the full 5 s crossfade, so the short item starts at
        // 60 - 5 = 55 in each case and only the second overlap varies.
        const Date end = retime(queue, now, now + 60, 200, kDefaults);
        const Date shortStart = *queue[0].plannedStart;
        EXPECT_DOUBLE_EQ(shortStart, now + 55);
        EXPECT_NEAR(*queue[1].plannedStart, shortStart + c.shortLength - c.overlap, 1e-9);
        EXPECT_GT(*queue[1].plannedStart, shortStart) << "the starts run forwards";
        EXPECT_NEAR(end, *queue[1].plannedStart + 200, 1e-9);
    }

    // The first item overlaps a short item on air by what that item allows.
    std::vector<QueueItem> afterSweeper{itemOf(200)};
    // 40 % of the 3.5 s on air is 1.4 s, so the song starts 0.6 s from now instead of being pulled
    // back by the full 5 s.
    retime(afterSweeper, now, now + 2, 3.5, kDefaults);
    EXPECT_NEAR(*afterSweeper[0].plannedStart, now + 2 - 1.4, 1e-9);
}

TEST(AutoDJRules, OverlapsDepthAndPlanAdvance)
{
    EXPECT_DOUBLE_EQ(overlapSeconds(Transition::crossfade(), kDefaults), 5.0);
    // A crossfade without seconds of its own takes the station's 8 s; one that names its seconds
    // keeps them.
    const TransitionSettings longer{8.0, 2.0};
    EXPECT_DOUBLE_EQ(overlapSeconds(Transition::crossfade(), longer), 8.0);
    EXPECT_DOUBLE_EQ(overlapSeconds(Transition::crossfade(3), longer), 3.0);
    EXPECT_DOUBLE_EQ(overlapSeconds(Transition::duck(6, true), longer), 6.0);
    EXPECT_DOUBLE_EQ(overlapSeconds(Transition::under(4, false), longer), 4.0);
    EXPECT_DOUBLE_EQ(overlapSeconds(Transition::cut(), longer), 0.0);

    // Settings below one still keep one item planned; larger ones pass through unchanged.
    for (auto [setting, depth] : {std::pair<qint64, qint64>{-3, 1}, {0, 1}, {1, 1}, {2, 2}, {30, 30}}) {
        SCOPED_TRACE(setting);
        EXPECT_EQ(refillDepth(setting), depth);
    }

    // A 0.3 s item (counted as 0.5 s) under a 5 s crossfade still moves the plan by 1 s.
    EXPECT_DOUBLE_EQ(planAdvance(trackOf(0.3), Transition::crossfade(5), kDefaults), 1.0);
    EXPECT_DOUBLE_EQ(planAdvance(trackOf(30), Transition::cut(), kDefaults), 30.0);
    EXPECT_DOUBLE_EQ(planAdvance(trackOf(200), Transition::crossfade(5), kDefaults), 195.0);
}

TEST(AutoDJRules, LatenessWindow)
{
    // Lateness is the present less the due time, so negative means early. Exactly 120 s late still
    // plays.
    struct Case {
        double lateness;
        Due due;
    } cases[] = {{-0.04, Due::notYet}, {-0.031, Due::notYet}, {-0.025, Due::play}, {0, Due::play},
                 {120.0, Due::play},   {120.1, Due::tooLate}, {3600, Due::tooLate}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lateness);
        EXPECT_EQ(classify(c.lateness), c.due);
    }
    // At a real date the subtraction keeps enough precision for the 0.03 s edge.
    const Date due = localTime(2026, 12, 14, 10, 30);
    EXPECT_EQ(classify((due - 0.025) - due), Due::play);
    EXPECT_EQ(classify((due - 0.04) - due), Due::notYet);
}

TEST(AutoDJRules, MemoryKeys)
{
    // 14 December 2026 is a Monday.
    EXPECT_EQ(triggerKeyPrefix(localTime(2026, 12, 14, 7, 0)), "0-7-");
    // Minutes and seconds do not enter the prefix, so 7:00 and 7:59:59.9 share one. Days count
    // from Monday as 0 to Sunday as 6, and hours are not padded.
    EXPECT_EQ(triggerKeyPrefix(localTime(2026, 12, 14, 7, 59, 59.9)), "0-7-");
    EXPECT_EQ(triggerKeyPrefix(localTime(2026, 12, 20, 23, 30)), "6-23-");
    EXPECT_EQ(triggerKeyPrefix(localTime(2026, 12, 15, 0, 10)), "1-0-");
    // The fraction is cut off, not rounded: .97 still gives 1700000000.
    EXPECT_EQ(eventKey(12, 1'700'000'000.97), "12-1700000000");
}

TEST(AutoDJRules, EventMemoryIsThinnedOnlyPastItsLimit)
{
    const Date now = 1'000'000;
    QHash<QString, Date> memory;
    // These 400 entries are 2000 to 2399 s old, past the half hour; the 112 below are 10 s old.
    // Together they make exactly 512, which is not yet past the limit, so even the old ones stay.
    for (int i = 0; i < 400; ++i)
        memory.insert(eventKey(i, now - 2000 - i), now - 2000 - i);
    for (int i = 0; i < 112; ++i)
        memory.insert(eventKey(1000 + i, now - 10), now - 10);
    thinEventMemory(memory, now);
    EXPECT_EQ(memory.size(), 512);

    memory.insert(eventKey(5000, now - 1800), now - 1800); // exactly half an hour old: goes
    // The 513th entry triggers the thinning, which drops the 400 old ones and the new one and
    // leaves the 112 recent ones.
    thinEventMemory(memory, now);
    EXPECT_EQ(memory.size(), 112);
}

TEST(AutoDJRules, DropPayloads)
{
    const QUuid id = QUuid::createUuid();
    const QString bare = id.toString(QUuid::WithoutBraces);
    // A payload needs its lower-case prefix and then nothing but the value. Signs are accepted on
    // a track number, but spaces, line ends, hex and numbers beyond 64 bits are refused. A queue
    // id may be in either letter case but must come without braces.
    struct Case {
        QString text;
        std::optional<int64_t> track;
        bool queue;
    } cases[] = {
        {"track:42", 42, false},
        {"track:+7", 7, false},
        {"track:-3", -3, false},
        {"track:9223372036854775807", INT64_MAX, false},
        {"track:9223372036854775808", {}, false},
        {"track:", {}, false},
        {"track:abc", {}, false},
        {"track: 42", {}, false},
        {"track:42 ", {}, false},
        {"track:0x2A", {}, false},
        {"track:42\n", {}, false},
        {"track:42\r\n", {}, false},
        {"track:42\t", {}, false},
        {"track:42  ", {}, false},
        {"queue:" + bare + "\n", {}, false},
        {"queue:" + bare + "\r\n", {}, false},
        {"queue:" + bare + " ", {}, false},
        {"Track:42", {}, false},
        {"queue:" + bare, {}, true},
        {"queue:" + bare.toUpper(), {}, true},
        {"queue:" + id.toString(), {}, false},
        {"queue:", {}, false},
        {"queue:not-a-uuid", {}, false},
        {"QUEUE:" + bare, {}, false},
        {"42", {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        const DropPayload p = parseDropPayload(c.text);
        // A row with a track number expects a track and one with the queue flag expects the item
        // id; a row with neither expects the empty alternative.
        if (c.track) {
            ASSERT_TRUE(std::holds_alternative<TrackPayload>(p));
            EXPECT_EQ(std::get<TrackPayload>(p).trackID, *c.track);
        } else if (c.queue) {
            ASSERT_TRUE(std::holds_alternative<QueuePayload>(p));
            EXPECT_EQ(std::get<QueuePayload>(p).itemID, id);
        } else {
            EXPECT_TRUE(std::holds_alternative<std::monostate>(p));
        }
    }
}

TEST(AutoDJRules, StatusTexts)
{
    // The drift is rounded to whole seconds and always shows its sign: 12.4 becomes +12 and -9.6
    // becomes -10.
    EXPECT_EQ(driftStatus(12.4), "Queue re-timed to stay on the clock (+12 s)");
    EXPECT_EQ(driftStatus(-9.6), "Queue re-timed to stay on the clock (-10 s)");
    // The slot index counts from 0 but the text counts from 1, so index 2 reads as slot 3.
    EXPECT_EQ(triggerNoTrackStatus(2, "Morning"), "Hard trigger at slot 3 of “Morning” had no track to play");
    // A %1 inside an event's name must survive as text and not be taken for a placeholder.
    EXPECT_EQ(eventNoTrackStatus("News %1"), "Timed event “News %1” had nothing to play");
    EXPECT_EQ(eventQueuedStatus("News"), "“News” queued to play next");
}
