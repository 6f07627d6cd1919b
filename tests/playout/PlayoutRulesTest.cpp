/*
 * Checks the playout arithmetic against fixed numbers: how early the next item starts, how long a
 * crossfade may last, how ramps move and how the programme is lowered under a voice. The rule
 * functions are called directly, mostly from tables of cases. ProgramDucker keeps state between
 * calls, so its tests feed it a time and a key level tick by tick, 1/30 s apart where time
 * matters, and read the amount or volume back.
 */
#include "playout/PlayoutRules.h"
#include "playout/ProgramDucker.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace quorvane;
using namespace quorvane::PlayoutRules;

namespace {
// Turns decibels into linear amplitude: 0 gives 1 and -20 gives 0.1.
float dbfs(float db)
{
    return std::pow(10.0f, db / 20);
}
} // namespace

TEST(PlayoutRules, LeadTimeTable)
{
    // A crossfade is held to 40 % of the length and a duck to 80 %, so 20 s asked over 10 s gives
    // 8. Negative or NaN input gives 0 and does not fall back to the default of 5.
    struct Case {
        const char* name;
        double length;
        Transition transition;
        double crossfadeDefault;
        double expected;
    } cases[] = {
        {"crossfade 5 s over 200 s", 200, Transition::crossfade(5), 5, 5},
        {"crossfade 5 s over 10 s is 40 %", 10, Transition::crossfade(5), 5, 4},
        {"crossfade without seconds takes the default", 200, Transition::crossfade(), 7, 7},
        {"no default at all", 200, Transition::crossfade(), 0, 0},
        {"negative seconds", 200, Transition::crossfade(-3), 5, 0},
        {"negative length", -1, Transition::crossfade(5), 5, 0},
        {"not a number", 200, Transition::crossfade(std::nan("")), 5, 0},
        {"duck takes 80 %", 10, Transition::duck(20, false), 5, 8},
        {"sidechain overlap", 200, Transition::sidechain(6, true), 5, 6},
        {"under overlap", 200, Transition::under(3, false), 5, 3},
        {"cut", 200, Transition::cut(), 5, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_DOUBLE_EQ(leadTime(c.length, c.transition, c.crossfadeDefault), c.expected);
    }
}

TEST(PlayoutRules, CrossfadeLengthTable)
{
    // The results fit the smallest of the lead, half the new item and what is left of the old one,
    // with 0.1 s as the floor. A lead of 0.04 s is therefore raised to 0.1.
    struct Case {
        const char* name;
        double lead, newLength, oldRemaining, expected;
    } cases[] = {
        {"full lead", 5, 200, 5.01, 5},
        {"into a 0.1 s item", 0.04, 0.1, 5, 0.1},
        {"into a 3 s item", 1.2, 3, 30, 1.2},
        {"half the new item at most", 5, 3, 30, 1.5},
        {"started 0.02 s before the end", 5, 200, 0.02, 0.1},
        {"old song already over", 5, 200, -1, 0.1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_DOUBLE_EQ(crossfadeLength(c.lead, c.newLength, c.oldRemaining), c.expected);
    }
}

TEST(PlayoutRules, LevelsAndLimits)
{
    EXPECT_FLOAT_EQ(duckLevel(0), 0.05f);
    EXPECT_FLOAT_EQ(duckLevel(1), 0.9f);
    EXPECT_FLOAT_EQ(duckLevel(0.25), 0.25f);
    // NaN has to end at the lower bound; a plain clamp would let it through to the volume.
    EXPECT_FLOAT_EQ(duckLevel(std::nan("")), 0.05f);
    EXPECT_NEAR(keyLevel(dbfs(-42)), 0, 1e-5);
    EXPECT_NEAR(keyLevel(dbfs(-18)), 1, 1e-5);
    EXPECT_DOUBLE_EQ(deadAirLimit(0), 1);
    EXPECT_DOUBLE_EQ(deadAirLimit(-4), 1);
    EXPECT_DOUBLE_EQ(deadAirLimit(6), 6);

    // -50 dBFS is about 0.00316, between the 0.003 and 0.004 tried next. Further down, 0.002
    // behind faders at 0.5 counts as 0.004 and passes.
    const float threshold = dbfs(-50);
    EXPECT_FALSE(isAudible(0.003f, 1, threshold));
    EXPECT_TRUE(isAudible(0.004f, 1, threshold));
    EXPECT_TRUE(isAudible(0, 0.0009f, threshold)) << "faders down never count as dead air";
    EXPECT_TRUE(isAudible(0.002f, 0.5f, threshold)) << "the peak is taken back before the faders";
}

TEST(PlayoutRules, RampCurves)
{
    // All three ramps start at 10 and the fades last 2 s, so 11 is their midpoint. The fades
    // follow sine and cosine, whose squares add up to 1, while the duck is linear: halfway from 1
    // to 0.25 is 0.625.
    const Ramp in{0, RampKind::fadeIn, 0, 1, 10, 2};
    const Ramp out{1, RampKind::fadeOut, 0.8f, 0, 10, 2};
    const Ramp duck{1, RampKind::duck, 1, 0.25f, 10, 0.4};
    EXPECT_FLOAT_EQ(in.volumeAt(10), 0);
    EXPECT_NEAR(in.volumeAt(11), std::sin(M_PI / 4), 1e-6);
    EXPECT_FLOAT_EQ(in.volumeAt(13), 1);
    EXPECT_NEAR(out.volumeAt(11), 0.8 * std::cos(M_PI / 4), 1e-6);
    EXPECT_NEAR(out.volumeAt(12), 0, 1e-6);
    EXPECT_NEAR(duck.volumeAt(10.2), 0.625, 1e-6);
    EXPECT_EQ(Ramp{}.progress(5), 1) << "a ramp without duration is finished";
}

TEST(ProgramDucker, KeyOpensAboveMinus41dBFS)
{
    // One tick moves the amount by 1 - exp(-(1/30) / 0.06) = 0.42624658 of the way to the key
    // level. At -40 dBFS that level is 2/24 = 0.083333. At -41 it would be 1/24, yet the amount
    // must stay 0.
    struct Case {
        float keyDB;
        float amountAfterOneTick;
    } cases[] = {{-41, 0}, {-40, 0.083333f * 0.42624658f}, {-18, 0.42624658f}, {0, 0.42624658f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keyDB);
        ProgramDucker d;
        d.setSidechainOn(true);
        d.step(0, dbfs(c.keyDB));
        EXPECT_NEAR(d.amount(), c.amountAfterOneTick, 1e-5);
    }
}

TEST(ProgramDucker, FullAmountCutsProgrammeAndVoiceBands)
{
    ProgramDucker d;
    d.setSidechainOn(true);
    d.setDuckTarget(0.3f);
    double t = 0;
    for (int i = 0; i < 60; ++i, t += 1.0 / 30)
        d.step(t, 1);
    EXPECT_NEAR(d.amount(), 1, 1e-4);
    EXPECT_NEAR(d.programVolume(), 0.3 * 0.501, 0.001) << "a cart duck and the side-chain multiply";
    // The bands take 0.6, 1 and 0.8 of a 12 dB cut.
    EXPECT_NEAR(d.bandGainsDB()[0], -7.2, 0.01);
    EXPECT_NEAR(d.bandGainsDB()[1], -12, 0.01);
    EXPECT_NEAR(d.bandGainsDB()[2], -9.6, 0.01);
}

TEST(ProgramDucker, HoldsAQuarterSecondThenReleases)
{
    // A release shorter than 0.1 s is raised to 0.1 s.
    struct Case {
        double release;
        double effective;
    } cases[] = {{0.5, 0.5}, {0.05, 0.1}, {2, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.release);
        ProgramDucker d;
        d.setSidechainOn(true);
        d.setShape(d.depthDB(), d.bandCutDB(), c.release);
        double t = 0;
        for (int i = 0; i < 60; ++i, t += 1.0 / 30)
            d.step(t, 1);
        const float held = d.amount();
        // The loop leaves t one tick past the last keyed step, so that tick is taken back.
        const double voiceStopped = t - 1.0 / 30;
        // Silence: the amount holds while within 0.25 s of the last key.
        for (; t < voiceStopped + 0.24; t += 1.0 / 30) {
            d.step(t, 0);
            EXPECT_FLOAT_EQ(d.amount(), held);
        }
        for (; t < voiceStopped + 0.26; t += 1.0 / 30)
            d.step(t, 0);
        const float before = d.amount();
        // At 1/30 s spacing this is the eighth tick after the last key, 0.267 s later and the
        // first one past the hold.
        d.step(t, 0);
        const float coefficient = 1 - std::exp(-(1.0 / 30) / c.effective);
        EXPECT_NEAR(d.amount(), before - before * coefficient, 1e-5);
    }
}

TEST(ProgramDucker, CartDuckGlidesAQuarterOfTheGapPerTick)
{
    ProgramDucker d;
    d.setDuckTarget(0.2f);
    // The gap from 1 to 0.2 is 0.8, so the first tick takes off 0.2. The time stays at 0 here: the
    // glide goes by calls, not by seconds.
    d.step(0, 0);
    EXPECT_FLOAT_EQ(d.programVolume(), 0.8f);
    for (int i = 1; i < 8; ++i)
        d.step(0, 0);
    EXPECT_NEAR(d.programVolume(), 1 - 0.8 * (1 - std::pow(0.75, 8)), 1e-5);

    // Once released, the side-chain hands the level back to the glide.
    d.setSidechainOn(true);
    d.step(0, 1);
    d.setSidechainOn(false);
    // The times start at 1 s, already past the hold of the key given at 0.
    for (int i = 0; i < 200 && d.sidechainActive(); ++i)
        d.step(1 + i / 30.0, 0);
    EXPECT_FALSE(d.sidechainActive());
    EXPECT_NEAR(d.duckCurrent(), d.programVolume(), 1e-6);
}
