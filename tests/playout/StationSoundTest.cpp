/*
 * Checks the station effects and ducking by ear, so to speak: each test plays a known signal
 * through the engine and measures the rendered output. Settings go in through a StationFXStore on
 * the engine's own chain or through the engine's side-chain and cart duck calls. run() then
 * renders a number of ticks, and the level of what comes out is compared with a reference.
 */
#include "EngineFixture.h"
#include "playout/StationFXStore.h"

#include <cmath>

using namespace quorvane;
using quorvane::test::EngineTest;
namespace signals = quorvane::test::signals;

namespace {
double rmsDB(const test::Samples& s, size_t from)
{
    return signals::rmsDB(s, from);
}
} // namespace

TEST_F(EngineTest, StationEqualiserBandsShapeTheRenderedTone)
{
    StationFXStore store(engine->stationFX());
    Track tone;
    tone.path = station.path("tone.wav");
    ASSERT_TRUE(test::writeWav(
        tone.path, {signals::sine(1000, 10, kRate, -12), signals::sine(1000, 10, kRate, -12)}, kRate));
    tone.title = "Tone";
    tone.duration = 10;
    ASSERT_TRUE(engine->startTrack(tone, Transition::cut()));
    // The first five of the fifteen ticks are left out, so the start of the tone or a change of
    // settings does not colour the level.
    const double flat = rmsDB(run(15)[0], kTickFrames * 5);

    // The expected change is the band gain plus the output gain where the band covers 1 kHz: -9
    // and +2 give -7.
    struct Case {
        const char* name;
        bool eqOn;
        int band;
        float gain;
        float output;
        double expectedChange;
    } cases[] = {
        {"+6 dB at 1K", true, 3, 6, 0, 6},
        {"-9 dB at 1K with +2 dB output", true, 3, -9, 2, -7},
        {"a band far away leaves 1K alone", true, 6, 12, 0, 0},
        {"switched off the gains do nothing", false, 3, 6, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from default settings, so no gain is left over from the row before.
        StationFXSettings s;
        s.eqOn = c.eqOn;
        s.gains[size_t(c.band)] = c.gain;
        s.outputDB = c.output;
        store.setSettings(s);
        const double level = rmsDB(run(15)[0], kTickFrames * 5);
        EXPECT_NEAR(level - flat, c.expectedChange, 0.3);
    }
}

TEST_F(EngineTest, ReverbSendAddsATailOnlyWhenOn)
{
    StationFXStore store(engine->stationFX());
    const Track burst = levelTrack("Burst", 0.2, 0.5f, 0.5f);
    auto tailAfterBurst = [&] {
        EXPECT_TRUE(engine->startTrack(burst, Transition::cut()));
        // The 0.2 s burst has to be over after these ticks, so that the next six hold nothing but
        // a tail.
        run(12);
        return signals::peakDB(run(6)[0]);
    };
    // Without reverb the rest is digital silence, and a peak of zero is minus infinity in
    // decibels.
    EXPECT_EQ(tailAfterBurst(), -std::numeric_limits<double>::infinity());
    for (const ReverbPreset& p : ReverbPreset::all())
        if (p.name == "Church")
            store.applyReverb(p);
    EXPECT_GT(tailAfterBurst(), -60) << "the reverb rings on after the dry sound ended";
}

TEST_F(EngineTest, ProgrammeSidechainLowersBothDecksOnTheOutput)
{
    ASSERT_TRUE(engine->startTrack(levelTrack("Song", 20, 0.5f, 0.5f), Transition::cut()));
    run(3);
    engine->setSidechainSource(PlayoutEngine::SidechainSource::mic, true);
    test::Samples out;
    for (int i = 0; i < 30; ++i) {
        // The key is raised again before each tick; once that stops, the hold begins.
        engine->raiseSidechainKey(1.0f);
        out = run()[0];
    }
    EXPECT_NEAR(out.back(), 0.5 * std::pow(10, -6.0 / 20), 0.002)
        << "full amount lowers the programme by 6 dB";

    // The voice pauses: the level holds for a quarter second, then releases.
    run(6);
    EXPECT_NEAR(run()[0].back(), 0.5 * std::pow(10, -6.0 / 20), 0.002);
    run(3);
    EXPECT_GT(run()[0].back(), 0.26);
    engine->setSidechainSource(PlayoutEngine::SidechainSource::mic, false);
    run(120);
    EXPECT_NEAR(run()[0].back(), 0.5, 0.002);

    // A cart duck glides the programme to its level.
    engine->setCartDuck(0.3f);
    // A quarter of the gap goes per tick, so after 40 ticks only about 0.00001 of it is left.
    EXPECT_NEAR(run(40)[0].back(), 0.5 * 0.3, 0.002);
}
