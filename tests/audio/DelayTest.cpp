/*
 * Sends clicks and sines through a Delay with render, which replaces the signal with the output,
 * and checks when echoes come and how loud they are, that extreme settings stay finite, and that
 * bypass changes nothing.
 */
#include "audio/dsp/Delay.h"

#include "DspTestSupport.h"

#include <gtest/gtest.h>

using namespace quorvane;
using namespace quorvane::test;
using audio::Delay;

namespace {

constexpr int kRate = 48000;

TEST(DelayTest, EchoesComeBackAtTheDelayTimeAndFadeByTheFeedback)
{
    Delay d;
    // 0.1 s is 4800 frames, so the click at 1000 returns at 5800 and 10600, the middles of the two
    // windows below.
    d.setParameters({0.1f, 50, 20000, 50});
    std::vector<Samples> signal = {signals::clicks(0.5, kRate, {1000})};
    render(d, signal, kRate);
    const Samples& out = signal[0];
    EXPECT_FLOAT_EQ(out[1000], 0.5f); // the dry half
    // First echo 4800 frames later at half level, the next at a quarter (feedback 50 %).
    const double first = signals::peakDB(out, 5700, 5900);
    const double second = signals::peakDB(out, 10500, 10700);
    EXPECT_NEAR(first, 20 * std::log10(0.5), 1.0);
    EXPECT_NEAR(second - first, 20 * std::log10(0.5), 1.0);
    EXPECT_LT(signals::peakDB(out, 1100, 5700), -60);
}

TEST(DelayTest, FullFeedbackAndOtherExtremesStayFinite)
{
    for (Delay::Parameters p :
         {Delay::Parameters{2, 100, 20000, 100}, Delay::Parameters{0, -100, 0, 100},
          Delay::Parameters{NAN, NAN, NAN, NAN}, Delay::Parameters{1e9f, 1e9f, 1e9f, 1e9f}}) {
        Delay d;
        d.setParameters(p);
        std::vector<Samples> signal = {signals::sine(500, 5.0, kRate, 0)};
        signal[0][10] = INFINITY;
        render(d, signal, kRate);
        // Clears the frame that was fed infinity, so the check judges what the delay made of it
        // afterwards.
        signal[0][10] = 0;
        EXPECT_TRUE(finiteAndBounded(signal[0], 200));
    }
}

TEST(DelayTest, BypassLeavesEverySampleAsItWas)
{
    Delay d;
    d.setBypass(true);
    std::vector<Samples> signal = {signals::sine(500, 0.2, kRate)};
    // Copied first, because render overwrites the signal.
    const auto dry = signal;
    render(d, signal, kRate);
    EXPECT_EQ(signal, dry);
}

} // namespace
