/*
 * Checks how the planner chooses the next queue item from a cursor, a time, the hour's clock and
 * the recent play history. Each test fills a fixture library, asks for one item and compares the
 * track, its source text and the cursor to go on from. The tests go from the outside in: where
 * planning starts, how the walk moves through the slots, how a track is picked among candidates,
 * and what bridges the end of the hour. A request passes its cursor, time, avoided ids, previous
 * artist, history flag, forced clock, and recent artists and albums, in that order. Expected picks
 * depend on the order in which tracks are added, since equal candidates are settled by the
 * smallest id.
 */
#include "PlannerFixture.h"
#include "support/LibraryTracks.h"

#include <gtest/gtest.h>

using namespace quorvane;
using namespace quorvane::test;

// Without a cursor the planner has to work out its place from the time alone.
TEST(ClockPlanner, ColdStartBeginsAtTheBlockThatIsRunning)
{
    PlannerFixture f;
    f.addTracks({{"Song", 240}});
    // A block's number is the second of the hour at which it ends: slot 1 runs until 10:30 and
    // slot 2 until 11:00.
    const std::vector<ClockSlot> timed = {itemSlot(), blockSlot(1800), blockSlot(3600)};
    f.scheduled(timed, f.ten);
    f.scheduled({blockSlot(1800)}, f.ten + 86400);            // the same hour a day later: one short block
    f.scheduled({itemSlot(), itemSlot()}, f.ten + 2 * 86400); // a looping clock
    struct Case {
        const char* what;
        double at;
        PlanCursor after;
        const char* source;
    };
    const double h = f.ten;
    const double d = 86400;
    // A cursor holds the start of its hour, a slot index and whether it stands inside a block.
    // After an item slot it points to the next slot; during a block it stays on the block, so
    // 10:20 gives {h, 1, true}. At 10:00:20 the top item is still taken instead of being skipped
    // for the running block. The looping clock has no block to join, so even 20 minutes in it
    // begins with slot 0.
    const Case cases[] = {
        {"within the grace", h + 20, {h, 1, false}, "Clock · 1. Music · Any category"},
        {"at 10:20", h + 1200, {h, 1, true}, "Clock · 2. Music block · Any category"},
        {"at 10:45", h + 2700, {h, 2, true}, "Clock · 3. Music block · Any category"},
        {"last block already over", h + d + 3599, {h + d + 3600, 0, false}, "No clock scheduled — random"},
        {"a looping clock starts at its top",
         h + 2 * d + 1200,
         {h + 2 * d, 1, false},
         "Clock · 1. Music · Any category"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto item = f.next(std::nullopt, c.at);
        ASSERT_TRUE(item);
        EXPECT_EQ(item->cursorAfter, c.after);
        EXPECT_EQ(item->source, QString::fromUtf8(c.source));
    }
}

// The cursor stands in the last block, which ends with the hour. Once that hour is over, the next
// hour's clock decides: 45 s in it still begins at its top item, while 61 s in it joins the
// running block at slot 1.
TEST(ClockPlanner, ALateCursorMovesOnOrStartsAfresh)
{
    PlannerFixture f;
    f.addTracks({{"Song", 240}});
    f.scheduled({itemSlot(), blockSlot(1800), blockSlot(3600)}, f.ten);
    f.scheduled({itemSlot(), blockSlot(1800), blockSlot(3600)}, f.ten + 3600, "Next");
    const PlanCursor cursor{f.ten, 2, true};
    struct Case {
        const char* what;
        double at;
        PlanCursor after;
    };
    const Case cases[] = {
        {"inside its hour", f.ten + 3599, {f.ten, 2, true}},
        {"45 s into the next hour", f.ten + 3645, {f.ten + 3600, 1, false}},
        {"61 s into the next hour", f.ten + 3661, {f.ten + 3600, 1, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto item = f.next(cursor, c.at);
        ASSERT_TRUE(item);
        EXPECT_EQ(item->cursorAfter, c.after);
    }
    // A forced clock takes the cursor as it is, however late.
    const HourClock forced{0, "Forced", {itemSlot(), itemSlot(), itemSlot()}};
    // The time is two and a half hours after the cursor's hour, yet slot 2 of that hour is filled
    // and the cursor moves to 3. The block flag is dropped because slot 2 is an item slot.
    const auto item = f.planner.next({cursor, f.ten + 9000, {}, {}, false, &forced, {}, {}});
    ASSERT_TRUE(item);
    EXPECT_EQ(item->cursorAfter, (PlanCursor{f.ten, 3, false}));
}

TEST(ClockPlanner, TheWalkStepsOverHardStartsLeavesBlocksAndTakesFixedTracks)
{
    PlannerFixture f;
    const int64_t pop = f.category("Pop");
    const auto ids = f.addTracks({{"Long", 240, TrackType::music, "A", {}, pop},
                                  {"Short", 100, TrackType::music, "B", {}, pop},
                                  {"Sting", 8, TrackType::jingle},
                                  {"Gone", 30, TrackType::jingle}});
    ClockSlot fixed = itemSlot(TrackType::jingle);
    fixed.trackID = ids[2];
    // No track has the id 999, so this slot stands for one whose fixed track has been deleted.
    ClockSlot lost = itemSlot(TrackType::jingle);
    lost.trackID = 999;
    ClockSlot fit = blockSlot(3600);
    fit.categoryID = pop;
    fit.fitBeforeHard = true;
    fit.stay = SlotStay::duck;
    // Slot indexes in the cases follow this list: 0 hard start, 1 fixed, 2 lost, 3 block to 1200,
    // 4 block that must fit, 5 hard start at 1800.
    const HourClock clock{0, "Drive", {hardSlot(0), fixed, lost, blockSlot(1200), fit, hardSlot(1800)}};

    struct Case {
        const char* what;
        PlanCursor cursor;
        double elapsed;
        QString title;
        PlanCursor after;
        QString source = {};
    };
    const double h = f.ten;
    // At 1700 s there are 100 s left before the hard start: Long (240 s) would run over it and
    // Short (100 s) just fits. At 1702 s only 98 s are left, so the walk leaves block 4, steps
    // over the hard start at 5 and ends at index 6, where a filler takes over. Sting wins over
    // Gone in the open jingle pick because neither has been played and it has the smaller id.
    const Case cases[] = {
        {"hard start stepped over, fixed track taken",
         {h, 0, false},
         0,
         "Sting",
         {h, 2, false},
         "Drive · 2. Fixed: Sting"},
        {"a deleted fixed track picks from the pool",
         {h, 2, false},
         10,
         "Sting",
         {h, 3, false},
         "Drive · 3. Jingle · Any category"},
        {"a block yields before its end", {h, 3, true}, 1199, "Long", {h, 3, true}},
        {"a block is left at its end",
         {h, 3, true},
         1200,
         "Long",
         {h, 4, true},
         "Drive · 5. Music block · Pop"},
        {"only what fits before the hard start", {h, 4, true}, 1700, "Short", {h, 4, true}},
        {"nothing fits: the block is left for a filler",
         {h, 4, true},
         1702,
         "Sting",
         {h, 6, false},
         "Drive · filler to the top of the hour"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto item = f.planner.next({c.cursor, h + c.elapsed, {}, {}, false, &clock, {}, {}});
        ASSERT_TRUE(item);
        EXPECT_EQ(item->track.title, c.title);
        EXPECT_EQ(item->cursorAfter, c.after);
        if (!c.source.isEmpty()) {
            EXPECT_EQ(item->source, c.source);
        }
        // Hard starts are passed over by the walk, so no item planned here carries a fixed time.
        EXPECT_FALSE(item->hardAt);
    }
    // The slot's entry and stay become the item's transition.
    const auto ducked = f.planner.next({PlanCursor{h, 4, true}, h + 1700, {}, {}, false, &clock, {}, {}});
    EXPECT_EQ(ducked->transition, Transition::duck(6.0, true));
}

TEST(ClockPlanner, NothingToPlanGivesNoneAfterTwentyFourSteps)
{
    PlannerFixture f;
    // The library is empty, so each slot fails and a looping clock would bring the walk round
    // again without end; the planner has to give up by itself and return none.
    const HourClock empty{
        0, "Loop", {itemSlot(TrackType::voice), itemSlot(TrackType::theme), itemSlot(TrackType::sermon)}};
    EXPECT_EQ(f.planner.next({std::nullopt, f.ten, {}, {}, false, &empty, {}, {}}), std::nullopt);
    // A clock made of hard starts alone leaves nothing for the walk to fill, so it must end the
    // same way.
    const HourClock hardOnly{0, "Hard", {hardSlot(0), hardSlot(1800)}};
    EXPECT_EQ(f.planner.next({std::nullopt, f.ten, {}, {}, false, &hardOnly, {}, {}}), std::nullopt);
    EXPECT_EQ(f.next(std::nullopt, f.ten), std::nullopt); // no clock and an empty library

    // The library now holds one track that is not music, and it is still chosen: playing something
    // counts for more than the type.
    f.addTracks({{"Talk", 600, TrackType::sermon}});
    const auto any = f.next(std::nullopt, f.ten); // no music: the whole library
    ASSERT_TRUE(any);
    EXPECT_EQ(any->track.title, "Talk");
    EXPECT_EQ(any->transition, Transition::crossfade());
}

// The rules are preferences, not conditions: one that would leave no candidate is dropped, so a
// pick still comes out.
TEST(ClockPlanner, PickRulesGiveWayInTurn)
{
    PlannerFixture f;
    const double now = f.ten;
    // Rotation takes the least recently played, then the smallest id.
    const auto ids =
        f.addTracks({{"A1", 240, TrackType::music, "  ABBA \n", "Gold", std::nullopt, now - 7200},
                     {"B1", 240, TrackType::music, "Blur", "Parklife", std::nullopt, now - 7000},
                     {"C1", 240, TrackType::music, "Cher", "Gold", std::nullopt, now - 6000},
                     {"D1", 240, TrackType::music, "abba", "Arrival", std::nullopt, now - 600},
                     {"E1", 240, TrackType::music, "Eno", "Apollo", std::nullopt, now - 500},
                     {"F1", 240, TrackType::music, "Fela", "Zombie", std::nullopt, now - 400},
                     {"G1", 240, TrackType::music, "Gabriel", "So", std::nullopt, now - 300}});
    const HourClock clock{0, "Hits", {blockSlot(3600)}};
    // The cursor stands inside the hour-long block for each call, so only the avoided ids, the
    // previous artist and the histories change the result.
    const auto pick = [&](const QSet<int64_t>& avoid, const QString& previous,
                          const QHash<QString, Date>& artists, const QHash<QString, Date>& albums,
                          bool history = true) {
        return f.planner
            .next({PlanCursor{now, 0, true}, now, avoid, previous, history, &clock, artists, albums})
            ->track.title;
    };
    EXPECT_EQ(pick({}, {}, {}, {}), "A1");
    // Played within the hour: only A1, B1 and C1 pass; with those avoided, the five least
    // recently played of the rest (D1 … G1) form the list.
    EXPECT_EQ(pick({ids[0], ids[1], ids[2]}, {}, {}, {}), "D1");
    // Everything avoided: one is planned all the same.
    EXPECT_EQ(pick(QSet<int64_t>(ids.begin(), ids.end()), {}, {}, {}), "A1");
    // The artist rule keys on the trimmed, lower-cased name; the previous-artist rule on the text.
    EXPECT_EQ(pick({}, {}, {{"abba", now - 60}}, {}), "B1");
    // Here the exact text matches A1 alone, so B1 follows. In the next line the text matches only
    // D1, which leaves A1 in front.
    EXPECT_EQ(pick({}, "  ABBA \n", {}, {}), "B1");
    EXPECT_EQ(pick({}, "abba", {}, {}), "A1");
    EXPECT_EQ(pick({}, {}, {{"abba", now - 1800}}, {}), "A1"); // exactly 30 minutes ago passes
    // The album rule works on what the artist rule let through, and gives way when none passes.
    EXPECT_EQ(pick({}, {}, {{"blur", now - 60}}, {{"gold", now - 60}}, false), "D1");
    // The artists leave E1, F1 and G1, and the albums would take out all three. Only the album
    // rule is dropped, so E1 wins and not A1, which the artist rule still keeps out.
    EXPECT_EQ(pick({}, {}, {{"abba", now}, {"blur", now}, {"cher", now}},
                   {{"apollo", now}, {"zombie", now}, {"so", now}}, false),
              "E1");
    EXPECT_EQ(
        pick({}, {},
             {{"abba", now}, {"blur", now}, {"cher", now}, {"eno", now}, {"fela", now}, {"gabriel", now}}, {},
             false),
        "A1"); // no track passes the artist rule: both rules are skipped

    // Retagged tracks are separated by their new names, not by what the planner saw before.
    f.db.exec("UPDATE tracks SET artist='Zappa' WHERE id=?", {ids[0]});
    // The update goes straight to the database, so the library must be reloaded before the planner
    // can see the new artist.
    test::reloadTracks(f.library);
    // A1 is now by Zappa, so the entry for abba blocks only D1.
    EXPECT_EQ(pick({}, {}, {{"abba", now - 60}}, {}), "A1");
    EXPECT_EQ(pick({}, {}, {{"zappa", now - 60}}, {}), "B1");
    // A removal moves every later track up the list: each is still separated by its own name.
    f.library.removeTracks({ids[0]});
    EXPECT_EQ(pick({}, {}, {{"blur", now - 60}}, {}), "C1");
}

TEST(ClockPlanner, FillersBridgeTheEndOfTheHour)
{
    PlannerFixture f;
    f.addTracks({{"Song", 240}});
    const auto ids = f.addTracks({{"J50", 50, TrackType::jingle},
                                  {"J150", 150, TrackType::jingle},
                                  {"J190", 190, TrackType::jingle},
                                  {"J200", 200.5, TrackType::jingle},
                                  {"J201", 201, TrackType::jingle},
                                  {"J120", 120, TrackType::jingle}});
    // The only block ends at 3000 s. The cursor used below is already past it, so the rest of the
    // hour is left to fillers.
    const HourClock clock{0, "Timed", {blockSlot(3000)}};
    const double h = f.ten;
    const auto plan = [&](double elapsed, const QSet<int64_t>& avoid = {}) {
        return f.planner.next({PlanCursor{h, 1, false}, h + elapsed, avoid, {}, false, &clock, {}, {}});
    };

    // 200 s are left. J200, at 200.5 s, still counts as fitting and J201 does not, so a filler may
    // run over by half a second. None has been played, so the smallest id of the three decides.
    const auto filler = plan(3400);
    ASSERT_TRUE(filler);
    EXPECT_EQ(filler->track.title,
              "J150"); // of the three longest that fit (200.5, 190, 150), the rotation's pick
    EXPECT_EQ(filler->source, "Timed · filler to the top of the hour");
    EXPECT_EQ(filler->transition, Transition::crossfade(1.0));
    // A filler leaves the cursor where it was, so another can follow while time remains.
    EXPECT_EQ(filler->cursorAfter, (PlanCursor{h, 1, false}));
    EXPECT_EQ(plan(3400, {ids[2], ids[3], ids[1]})->track.title,
              "J150"); // all three avoided: the three again
    // With only J150 avoided, the pick stays among the three and falls to J190, the next id.
    EXPECT_EQ(plan(3400, {ids[1]})->track.title, "J190");

    // With 2.5 s left no filler is worth starting, so the plan crosses into the next hour, where
    // the forced clock applies again from slot 0.
    const auto next = plan(3597.5);
    EXPECT_EQ(next->cursorAfter, (PlanCursor{h + 3600, 0, true})); // the next hour's first block

    EXPECT_EQ(f.planner.filler(40, {ids[0]})->title, "J50"); // none fits: the shortest, avoided or not
    // The shortest-track fallback has a lower limit: a gap of 2.5 s gives none, although a 40 s
    // gap took the 50 s jingle.
    EXPECT_EQ(f.planner.filler(2.5, {}), std::nullopt);
    EXPECT_EQ(f.planner.filler(49.5, {})->title, "J50");
}
