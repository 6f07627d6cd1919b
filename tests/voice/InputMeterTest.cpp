/*
 * Drives the input meter by hand, without a real microphone or real time. A block of constant
 * level goes into the input, the simulated clock moves on by one meter period, and the meter
 * ticks. The tests then read the bar, the held peak, and how often the microphone was opened.
 */
#include "core/Clock.h"
#include "voice/FastMicInput.h"
#include "voice/InputMeter.h"

#include "TestMic.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace quorvane;

namespace {

struct Meter {
    SimulatedClock clock{1'000'000};
    test::TestMic mic;
    // Members are built in this order: the input needs the microphone's factory, and the meter
    // needs the input.
    std::shared_ptr<FastMicInput> input = std::make_shared<FastMicInput>(mic.factory());
    InputMeter meter{input};

    void tick(float peak)
    {
        std::vector<float> block(256, peak);
        input->pull(block.data(), 256);
        clock.advance(1.0 / InputMeter::kMeterHz);
        meter.tick();
    }
};

} // namespace

TEST(InputMeter, OpensForTheFirstUserAndClosesAfterTheLast)
{
    Meter m;
    m.meter.start();
    m.meter.start();
    EXPECT_EQ(m.mic.open, 1);
    EXPECT_EQ(m.mic.opened, 1);
    m.meter.stop();
    EXPECT_EQ(m.mic.open, 1);
    m.meter.stop();
    EXPECT_EQ(m.mic.open, 0);
    m.meter.stop(); // with none left: harmless
    EXPECT_EQ(m.meter.users(), 0);
    // No microphone: the meter counts its user and stays at 0.
    m.mic.opens = false;
    m.meter.start();
    EXPECT_EQ(m.meter.users(), 1);
    m.meter.tick();
    EXPECT_EQ(m.meter.level(), 0.0f);
}

TEST(InputMeter, SettlesOnTheLevelAndHoldsThePeakBeforeItFalls)
{
    Meter m;
    m.meter.start();
    const float minus20 = std::pow(10.0f, -20.0f / 20.0f);
    for (int i = 0; i < 30; ++i)
        m.tick(minus20);
    // An amplitude of 0.1 is -20 dB, and (60 - 20) / 60 is 0.667, as on a scale 60 dB long.
    EXPECT_NEAR(m.meter.level(), 0.667f, 0.001f);
    EXPECT_NEAR(m.meter.peakHold(), 0.667f, 0.001f);

    m.tick(1.0f);
    EXPECT_NEAR(m.meter.peakHold(), 1.0f, 1e-5f);
    // 1.5 s of silence at 15 ticks a second: the mark holds, the bar falls by 0.8 a tick.
    for (int i = 0; i < 22; ++i)
        m.tick(0);
    EXPECT_NEAR(m.meter.peakHold(), 1.0f, 1e-5f);
    // 0.8^22, about 0.007, counts from 1.0, so the one loud tick had taken the bar straight to the
    // top.
    EXPECT_NEAR(m.meter.level(), std::pow(0.8f, 22.0f), 1e-4f);
    // 22 ticks make 1.47 s, still within the hold; the 23rd makes 1.53 s, and the mark starts to
    // drop by 0.01 a tick.
    m.tick(0);
    EXPECT_NEAR(m.meter.peakHold(), 0.99f, 1e-5f);
    m.tick(0);
    EXPECT_NEAR(m.meter.peakHold(), 0.98f, 1e-5f);
    m.meter.stop();
    EXPECT_EQ(m.meter.level(), 0.0f);
    EXPECT_EQ(m.meter.peakHold(), 0.0f);
}
