/*
 * Checks the rules of the model types that need no audio: choosing a transition, formatting times,
 * converting enums to and from text, comparing values and working out a track's playing length.
 * Most tests run a table of cases and put the inputs into SCOPED_TRACE, so a failure names its
 * row. One test goes through UserDefaults to show that a stored setting reaches the choice of
 * transition.
 */
#include "core/Models.h"
#include "support/TempStation.h"
#include "core/UserDefaults.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace quorvane;

TEST(ResolveTransition, FollowsTheEntryStayAndOverlapRules)
{
    struct Case {
        SlotTransition entry;
        SlotStay stay;
        std::optional<int> overlap;
        bool hard;
        Transition expected;
    };
    // With stay at stop, the entry decides; any other stay takes over, so cut with under gives
    // under. An overlap of 0 turns a crossfade into a cut, and a cut ignores its overlap of 7. A
    // given overlap of 4 holds even for a hard start. Without one, the duck and under rows get 6
    // seconds.
    const Case cases[] = {
        {SlotTransition::crossfade, SlotStay::stop, std::nullopt, false, Transition::crossfade()},
        {SlotTransition::crossfade, SlotStay::stop, 0, false, Transition::cut()},
        {SlotTransition::crossfade, SlotStay::stop, 4, false, Transition::crossfade(4.0)},
        {SlotTransition::crossfade, SlotStay::stop, 4, true, Transition::crossfade(4.0)},
        {SlotTransition::cut, SlotStay::stop, 7, false, Transition::cut()},
        {SlotTransition::duck, SlotStay::stop, std::nullopt, false, Transition::duck(6.0, false)},
        {SlotTransition::sidechain, SlotStay::stop, 2, false, Transition::sidechain(2.0, false)},
        {SlotTransition::crossfade, SlotStay::sidechain, 3, false, Transition::sidechain(3.0, true)},
        {SlotTransition::cut, SlotStay::under, std::nullopt, false, Transition::under(6.0, false)},
        {SlotTransition::duck, SlotStay::under, 5, false, Transition::under(5.0, false)},
        {SlotTransition::sidechain, SlotStay::duck, std::nullopt, true, Transition::duck(6.0, false)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << rawValue(c.entry).toStdString() << "/" << rawValue(c.stay).toStdString() << "/"
                     << (c.overlap ? *c.overlap : -1));
        EXPECT_EQ(resolveTransition(c.entry, c.stay, c.overlap, c.hard, TransitionSettings{}), c.expected);
    }
}

TEST(ResolveTransition, HardStartWithoutOverlapUsesTheHardTriggerFade)
{
    test::TempStation station;
    UserDefaults defaults(station.path("defaults.json"));
    // Zero and negative settings fall back to 2 seconds, while 3.5 is used as stored.
    const std::pair<double, double> cases[] = {{0.0, 2.0}, {-1.0, 2.0}, {3.5, 3.5}};
    for (auto [stored, expected] : cases) {
        SCOPED_TRACE(stored);
        defaults.setValue("hardTriggerFadeSeconds", stored);
        EXPECT_EQ(resolveTransition(SlotTransition::crossfade, SlotStay::stop, std::nullopt, true,
                                    TransitionSettings::read(defaults)),
                  Transition::crossfade(expected));
    }
}

TEST(FormatTime, RoundsHalvesAwayAndNeverWrapsMinutes)
{
    // 59.5 rounds to 60 and shows as 1:00, 61.49 rounds down to 61, and 3725 is 62 minutes and 5
    // seconds since there is no hours field. Negative, infinite and NaN input all give 0:00.
    const std::pair<double, const char*> cases[] = {
        {0, "0:00"},
        {-0.0, "0:00"},
        {59.5, "1:00"},
        {61.49, "1:01"},
        {3725, "62:05"},
        {-0.4, "0:00"},
        {-5, "0:00"},
        {0.5, "0:01"},
        {std::numeric_limits<double>::infinity(), "0:00"},
        {std::nan(""), "0:00"},
    };
    for (auto [seconds, text] : cases) {
        SCOPED_TRACE(seconds);
        EXPECT_EQ(formatTime(seconds), QString(text));
    }
}

TEST(Models, RawValuesMatchExactly)
{
    EXPECT_FALSE(fromRawValue<TrackType>("Music"));
    EXPECT_EQ(fromRawValue<TrackType>("sermon"), TrackType::sermon);
    EXPECT_EQ(label(TrackType::sermon), "Program");
    EXPECT_EQ(label(TrackType::wrapper), "Bed");
    for (SlotStay s : kAllSlotStays)
        EXPECT_EQ(fromRawValue<SlotStay>(rawValue(s)), s);
    EXPECT_FALSE(fromRawValue<SlotKind>(""));
}

TEST(Models, ClockLoopsAndSlotEquality)
{
    HourClock clock;
    EXPECT_TRUE(clock.loops());
    clock.slots.resize(3);
    EXPECT_TRUE(clock.loops());
    clock.slots[1].hardStart = 1800;
    EXPECT_FALSE(clock.loops());
    // Cleared again so that the rotation slot alone is what stops the clock from looping.
    clock.slots[1].hardStart.reset();
    clock.slots[2].kind = SlotKind::rotation;
    EXPECT_FALSE(clock.loops());

    // Two new slots have different ids yet are equal, so equality leaves the id out and the hash
    // must do so too. An overlap of 0 still differs from an unset one, because the two lead to
    // different transitions.
    ClockSlot a, b;
    ASSERT_NE(a.id, b.id);
    EXPECT_EQ(a, b);
    EXPECT_EQ(qHash(a), qHash(b));
    b.overlapSeconds = 0;
    EXPECT_NE(a, b);

    Track t1, t2;
    t2.lastPlayed = 5;
    EXPECT_NE(t1, t2);
}

TEST(Models, PlayingLengthRunsFromCueInToTheEndPoint)
{
    struct Case {
        double duration, cueIn, cueOut, expected;
    };
    // A cue out of 250 is held to the duration, giving 200 - 10 = 190, and a cue in of -3 counts
    // as 0. A cue out of 0 or -1 means the end of the track. 10 - 9.8 leaves 0.2, which is raised
    // to the minimum of 0.5.
    const Case cases[] = {
        {200, 0, -1, 200}, {200, 10, 190, 180}, {200, 10, 250, 190}, {200, -3, 100, 100},
        {200, 0, 0, 200},  {10, 9.8, -1, 0.5},  {0, 0, -1, 0.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.duration << "/" << c.cueIn << "/" << c.cueOut);
        Track t;
        t.duration = c.duration;
        t.cueIn = c.cueIn;
        t.cueOut = c.cueOut;
        EXPECT_DOUBLE_EQ(playingLength(t), c.expected);
    }
}
