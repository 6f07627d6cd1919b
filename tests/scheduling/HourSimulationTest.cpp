#include "PlannerFixture.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace quorvane;
using namespace quorvane::test;

namespace {

std::vector<double> offsets(const Simulation& s)
{
    std::vector<double> list;
    for (const SimLine& l : s.lines)
        list.push_back(l.offset);
    return list;
}

/// A fixed item of that track entering with a cut.
ClockSlot fixedItem(int64_t track)
{
    ClockSlot s = itemSlot();
    s.trackID = track;
    s.transition = SlotTransition::cut;
    return s;
}

} // namespace

TEST(HourSimulation, FourMinuteSongsWithAFiveSecondCrossfadeStartEvery235Seconds)
{
    PlannerFixture f;
    f.clock.set(f.ten + 1234); // offsets count from the top of the current hour
    std::vector<PlannerFixture::TrackSpec> songs;
    for (int i = 0; i < 20; ++i)
        songs.push_back({QString("Song %1").arg(i, 2, 10, QChar('0')), 240, TrackType::music,
                         QString("Artist %1").arg(i)});
    f.addTracks(songs);

    const Simulation sim = f.planner.simulate(HourClock{0, "Hits", {blockSlot(3600)}});
    std::vector<double> expected;
    for (int k = 0; k < 16; ++k) // the 16th starts at 3525 and takes the running time past the hour
        expected.push_back(235.0 * k);
    EXPECT_EQ(offsets(sim), expected);
    EXPECT_EQ(sim.lines[0].source, "Hits · 1. Music block · Any category");
    EXPECT_FALSE(sim.lines[0].isHard);
    // Each song once: the simulated hour avoids what it already listed.
    QSet<QString> titles;
    for (const SimLine& l : sim.lines)
        titles.insert(l.track.title);
    EXPECT_EQ(titles.size(), 16);
    EXPECT_EQ(sim.warnings,
              QStringList{"The hour overruns by 165 s — the next hard trigger will fade the last item out."});
}

TEST(HourSimulation, OverlapsAreCappedAtFortyPercentAndAHardStartWithNothingToPlayIsNoLine)
{
    PlannerFixture f;
    const auto ids = f.addTracks({{"Sting", 10, TrackType::voice}, {"Song", 3000}, {"Short", 500}});
    ClockSlot sting = itemSlot(TrackType::jingle);
    sting.trackID = ids[0];
    ClockSlot fit = blockSlot(3600);
    fit.fitBeforeHard = true;
    const Simulation sim =
        f.planner.simulate(HourClock{0, "Top", {hardSlot(0), fixedItem(ids[1]), sting, fit, hardSlot(3400)}});
    ASSERT_EQ(sim.lines.size(), 2u);
    EXPECT_EQ(offsets(sim),
              (std::vector<double>{0, 2996})); // 10 s sting crossfading in overlaps by 4 s, not 5
    // The block has 394 s before the hard start at 3400: the 500 s track does not fit, and
    // without jingles nothing fills the 594 s after the sting.
    EXPECT_EQ(sim.warnings,
              (QStringList{"Slot 1: no tracks tagged “Jingle” in Any category.",
                           "Slot 5: no tracks tagged “Jingle” in Any category.",
                           "594 s left unfilled at the end of the hour — add shorter jingles/sweepers."}));
}

TEST(HourSimulation, WarningThresholds)
{
    struct Case {
        double length;
        QStringList warnings;
    };
    const Case cases[] = {
        {3605, {"The hour overruns by 5 s — the next hard trigger will fade the last item out."}},
        {3601, {}},
        {3590, {"10 s left unfilled at the end of the hour — add shorter jingles/sweepers."}},
        {3597, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        PlannerFixture f;
        const auto ids = f.addTracks({{"Long", c.length}});
        // The hard start at the end keeps the clock from looping, so the hour ends after one
        // item; with no jingle in the library it fires nothing.
        EXPECT_EQ(f.planner.simulate(HourClock{0, "One", {fixedItem(ids[0]), hardSlot(3599)}}).warnings,
                  QStringList{"Slot 2: no tracks tagged “Jingle” in Any category."} + c.warnings);
    }
}

TEST(HourSimulation, EmptyPoolsMissingTracksAndEmptyClocks)
{
    PlannerFixture f;
    const int64_t pop = f.category("Pop");
    ClockSlot gone = itemSlot();
    gone.trackID = 999;
    ClockSlot popBlock = blockSlot(3600, std::nullopt);
    popBlock.categoryID = pop;
    const HourClock clock{0, "Dead", {itemSlot(TrackType::wrapper), gone, popBlock}};
    const Simulation nothing = f.planner.simulate(clock);
    EXPECT_TRUE(nothing.lines.empty());
    EXPECT_EQ(
        nothing.warnings,
        (QStringList{
            "Slot 1: no tracks tagged “Bed” in Any category.",
            "Slot 2: its fixed track was removed from the library — it will fall back to picking from "
            "the category.",
            "Slot 3: no tracks tagged “any type” in Pop.",
            "This clock produced nothing. Check that tracks exist with the matching type and category."}));
    EXPECT_EQ(
        f.planner.simulate(HourClock{0, "Empty", {}}).warnings,
        QStringList{
            "This clock produced nothing. Check that tracks exist with the matching type and category."});

    f.addTracks({{"Song", 240, TrackType::music, "A"}, {"Other", 240, TrackType::music, "B"}});
    const Simulation random = f.planner.simulate(HourClock{0, "Empty", {}});
    ASSERT_FALSE(random.lines.empty());
    EXPECT_EQ(random.lines[0].source, "No clock scheduled — random");
}

TEST(HourSimulation, FillsTheWholeHourHoweverShortItsItems)
{
    PlannerFixture f;
    std::vector<PlannerFixture::TrackSpec> blips;
    for (int i = 0; i < 130; ++i)
        blips.push_back({QString("Blip %1").arg(i), 1.0, TrackType::jingle});
    f.addTracks(blips);
    ClockSlot block = blockSlot(3600, TrackType::jingle);
    block.transition = SlotTransition::cut;
    const Simulation sim = f.planner.simulate(HourClock{0, "Blips", {block}});
    ASSERT_EQ(sim.lines.size(), 3600u) << "a second each, to the top of the next hour";
    EXPECT_TRUE(sim.warnings.isEmpty()) << sim.warnings.join('\n').toStdString();
    // Every blip in turn, and again in the same turn once each has played.
    for (size_t k = 0; k < sim.lines.size(); ++k)
        if (sim.lines[k].track.title != QString("Blip %1").arg(k % 130)) {
            ADD_FAILURE() << "line " << k << " plays " << sim.lines[k].track.title.toStdString();
            break;
        }
}

TEST(HourSimulation, RotatesThroughTheWholePoolAsTheAutoDJDoes)
{
    PlannerFixture f;
    std::vector<PlannerFixture::TrackSpec> songs;
    for (int i = 0; i < 20; ++i)
        songs.push_back({QString("Song %1").arg(i, 2, 10, QChar('0')), 100, TrackType::music,
                         QString("Artist %1").arg(i)});
    f.addTracks(songs);
    const Simulation sim = f.planner.simulate(HourClock{0, "Hits", {blockSlot(3600)}});
    ASSERT_EQ(sim.lines.size(), 38u); // every 95 s
    // The simulated plays count: the second round takes the songs in the order the first
    // played them, all twenty, rather than two the library has not played.
    for (size_t k = 20; k < sim.lines.size(); ++k)
        EXPECT_EQ(sim.lines[k].track.title, sim.lines[k - 20].track.title) << "line " << k;
    QSet<QString> firstRound;
    for (size_t k = 0; k < 20; ++k)
        firstRound.insert(sim.lines[k].track.title);
    EXPECT_EQ(firstRound.size(), 20);
}

TEST(HourSimulation, AHardTriggerAirsAtItsTimeCuttingTheSongItMeets)
{
    PlannerFixture f;
    std::vector<PlannerFixture::TrackSpec> specs;
    for (int i = 0; i < 20; ++i)
        specs.push_back({QString("Song %1").arg(i, 2, 10, QChar('0')), 240, TrackType::music,
                         QString("Artist %1").arg(i)});
    specs.push_back({"Half Past", 10, TrackType::jingle});
    f.addTracks(specs);
    const HourClock clock{0, "Hits", {blockSlot(1800), hardSlot(1800), blockSlot(3600)}};
    const Simulation sim = f.planner.simulate(clock);

    // Songs every 235 s; the eighth, from 27:25, is cut at 30:00 by the jingle, and its
    // remaining 85 s come back after it as the Auto DJ resumes a cut song.
    ASSERT_GE(sim.lines.size(), 12u);
    for (int k = 0; k < 8; ++k) {
        EXPECT_DOUBLE_EQ(sim.lines[size_t(k)].offset, 235.0 * k);
        EXPECT_FALSE(sim.lines[size_t(k)].isHard);
    }
    const SimLine& cut = sim.lines[7];
    EXPECT_DOUBLE_EQ(playingLength(cut.track), 155) << "it airs until the trigger";
    const SimLine& trigger = sim.lines[8];
    EXPECT_DOUBLE_EQ(trigger.offset, 1800);
    EXPECT_TRUE(trigger.isHard) << "the bolt shows";
    EXPECT_EQ(trigger.track.title, "Half Past");
    EXPECT_EQ(trigger.source, "Hits · 2. Jingle · Any category");
    const SimLine& rest = sim.lines[9];
    EXPECT_EQ(rest.track.title, cut.track.title);
    EXPECT_EQ(rest.source, "Resuming after trigger");
    EXPECT_DOUBLE_EQ(playingLength(rest.track), 85);
    EXPECT_DOUBLE_EQ(rest.offset, 1805) << "crossfading in over the jingle's end";
    // The plan goes on with the block after the trigger, and only one trigger line is listed.
    EXPECT_DOUBLE_EQ(sim.lines[10].offset, 1885);
    EXPECT_EQ(sim.lines[10].source, "Hits · 3. Music block · Any category");
    EXPECT_EQ(std::count_if(sim.lines.begin(), sim.lines.end(), [](const SimLine& l) { return l.isHard; }),
              1);
    EXPECT_EQ(sim.warnings,
              QStringList{"The hour overruns by 170 s — the next hard trigger will fade the last item out."});
}
