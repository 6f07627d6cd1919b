/*
 * Checks the faders, mutes and meters by feeding values in and reading back what is published.
 * Fader settings are written before a MixerState is built, because construction is where the test
 * expects them to be picked up. The master meter is paced by a simulated clock, so the test
 * decides when each publication falls due.
 */
#include "core/Clock.h"
#include "playout/MasterMeterState.h"
#include "playout/MixerState.h"
#include "support/TempStation.h"
#include "core/UserDefaults.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace quorvane;

TEST(MixerState, GainsAreClampedWhenSetAndWhenRead)
{
    test::TempStation station;
    auto& defaults = UserDefaults::standard();
    defaults.setValue("mixer.gain.0", 40.0);
    defaults.setValue("mixer.gain.1", -80.0);
    // Within the allowed range, yet it must read as exactly 0 rather than the 0.001 that the dB
    // formula gives.
    defaults.setValue("mixer.gain.2", -59.95);
    // A value that is not a number falls back to 0 dB.
    defaults.setValue("mixer.gain.3", "loud");
    defaults.setValue("mixer.mute.4", true);
    MixerState mixer;
    EXPECT_EQ(mixer.gainDB(MixerChannel::deckA), 0) << "+40 dB in the file must not become a gain of 100";
    EXPECT_EQ(mixer.linear(MixerChannel::deckA), 1);
    EXPECT_EQ(mixer.gainDB(MixerChannel::deckB), -60);
    EXPECT_EQ(mixer.linear(MixerChannel::deckB), 0);
    EXPECT_EQ(mixer.linear(MixerChannel::carts), 0) << "the bottom of the fader is silence";
    EXPECT_EQ(mixer.gainDB(MixerChannel::mic), 0);
    EXPECT_TRUE(mixer.isMuted(MixerChannel::master));
    EXPECT_EQ(mixer.linear(MixerChannel::master), 0);

    int changes = 0;
    QObject::connect(&mixer, &MixerState::gainsChanged, [&] { ++changes; });
    QObject::connect(&mixer, &MixerState::mutedChanged, [&] { ++changes; });
    // Clamped to the 0 dB already set, yet this call still counts towards the three signals
    // expected below.
    mixer.setGain(MixerChannel::deckA, 3);
    EXPECT_EQ(mixer.gainDB(MixerChannel::deckA), 0);
    mixer.setGain(MixerChannel::deckB, -6);
    EXPECT_NEAR(mixer.linear(MixerChannel::deckB), 0.501, 0.001);
    mixer.toggleMute(MixerChannel::master);
    EXPECT_EQ(changes, 3);

    // A second instance sees the new values only if the setters stored them.
    MixerState relaunched;
    EXPECT_EQ(relaunched.gainDB(MixerChannel::deckB), -6);
    EXPECT_FALSE(relaunched.isMuted(MixerChannel::master));
}

TEST(MixerState, MetersRiseAtOnceAndFall18PercentPerPublication)
{
    test::TempStation station;
    MixerState mixer;
    const float loud[5] = {1.0f, 0.001f, 0, 0, 0};
    mixer.publish(loud, 5);
    EXPECT_FLOAT_EQ(mixer.levels()[0], 1);
    EXPECT_FLOAT_EQ(mixer.levels()[1], 0);
    // -30 dBFS is below the falling level, so the meter shows 1 × 0.82.
    const float half[5] = {std::pow(10.0f, -30.0f / 20), 0, 0, 0, 0};
    mixer.publish(half, 5);
    EXPECT_FLOAT_EQ(mixer.levels()[0], 0.82f);
    const float silence[5] = {};
    // From 0.023 the meter still drops to 0.0189; the next step, 0.0034, is too small to show.
    for (int i = 0; i < 40; ++i)
        mixer.publish(silence, 5);
    // Steps of 0.004 or less are not shown, so a falling meter settles just above -59 dBFS.
    EXPECT_LT(mixer.levels()[0], 0.025f);
}

TEST(MasterMeterState, HoldsPeaksThenFalls)
{
    SimulatedClock clock(100);
    MasterMeterState meter;
    meter.feed(1, 0.5f);
    EXPECT_FLOAT_EQ(meter.db()[0], 0);
    EXPECT_NEAR(meter.db()[1], -6.02, 0.01);
    meter.feed(0, 0.9f); // within 50 ms: kept for the next publication
    EXPECT_NEAR(meter.db()[1], -6.02, 0.01);
    for (int i = 1; i <= 31; ++i) {
        // Just over 50 ms, so each feed publishes. The first one also delivers the kept 0.9, which
        // is -0.915 dB.
        clock.advance(0.051);
        meter.feed(0, 0);
        if (i == 1) {
            EXPECT_FLOAT_EQ(meter.db()[0], -1.6f) << "the level falls 1.6 dB per publication";
            EXPECT_NEAR(meter.db()[1], -0.915, 0.01);
        }
        if (i <= 30) {
            EXPECT_FLOAT_EQ(meter.holdDB()[0], 0) << i;
        }
    }
    EXPECT_FLOAT_EQ(meter.holdDB()[0], -0.8f);
    EXPECT_FLOAT_EQ(meter.maxDB()[0], 0);
    meter.resetMax();
    EXPECT_EQ(meter.maxDB()[0], MasterMeterState::kFloorDB);
    // At 1.6 dB each, 75 publications cover 120 dB, so 200 leave ample room.
    for (int i = 0; i < 200; ++i) {
        clock.advance(0.051);
        meter.feed(0, 0);
    }
    EXPECT_NEAR(meter.db()[0], -120, 0.01) << "silence decays towards -120 dB";
}
