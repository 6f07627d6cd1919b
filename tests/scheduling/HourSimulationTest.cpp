#include "PlannerFixture.h"

#include <gtest/gtest.h>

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

TEST(HourSimulation, OverlapsAreCappedAtFortyPercentAndHardStartsAreNotLines)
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
        // The hard start at the end keeps the clock from looping, so the hour ends after one item.
        EXPECT_EQ(
            f.planner.simulate(HourClock{0, "One", {fixedItem(ids[0]), hardSlot(3599, TrackType::music)}})
                .warnings,
            c.warnings);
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

TEST(HourSimulation, StopsAt120Lines)
{
    PlannerFixture f;
    std::vector<PlannerFixture::TrackSpec> blips;
    for (int i = 0; i < 130; ++i)
        blips.push_back({QString("Blip %1").arg(i), 1.0, TrackType::jingle});
    f.addTracks(blips);
    ClockSlot block = blockSlot(3600, TrackType::jingle);
    block.transition = SlotTransition::cut;
    const Simulation sim = f.planner.simulate(HourClock{0, "Blips", {block}});
    EXPECT_EQ(sim.lines.size(), 120u);
    EXPECT_EQ(sim.warnings,
              QStringList{"3480 s left unfilled at the end of the hour — add shorter jingles/sweepers."});
}
