/*
 * Runs steady tones, silence and a click through the voice chain and checks the gate, gain, peak
 * and chorus. The run helper feeds a whole signal in small blocks and overwrites it with the
 * output. Gate state carries over from one run to the next on the same VoiceDSP, and the gate test
 * relies on this.
 */
#include "audio/dsp/VoiceDSP.h"

#include "support/TestSignals.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace quorvane;
using namespace quorvane::test;
using audio::VoiceDSP;

namespace {

constexpr int kRate = 48000;

float run(VoiceDSP& dsp, Samples& s)
{
    float peak = 0;
    // The last block may be short: 7200 frames make 28 blocks of 256 and one of 32.
    for (size_t at = 0; at < s.size(); at += 256)
        peak = std::max(peak, dsp.process(s.data() + at, int(std::min<size_t>(256, s.size() - at)), kRate));
    return peak;
}

TEST(VoiceDSPTest, GateClosesOnQuietInputAndOpensOnTheVoice)
{
    VoiceDSP dsp; // gate amount 0.7: closed at -12.6 dB
    Samples hiss = signals::sine(1000, 1.0, kRate, -60);
    run(dsp, hiss);
    EXPECT_NEAR(20 * std::log10(dsp.gateGain()), -12.6, 0.1);
    // Only the last quarter is measured. By 0.75 s five time constants have passed and the gate
    // has all but settled.
    EXPECT_NEAR(signals::rmsDB(hiss, kRate * 3 / 4) -
                    signals::rmsDB(signals::sine(1000, 1.0, kRate, -60), kRate * 3 / 4),
                -12.6, 0.2);
    // 150 ms time constant: after 150 ms the gain is 63 % of the way down.
    VoiceDSP fresh;
    Samples quiet = signals::silence(0.15, kRate);
    run(fresh, quiet);
    // -12.6 dB as a linear gain is 10^(-12.6 / 20), about 0.234. The gain expected after one time
    // constant is then 1 - 0.766 * 0.632, about 0.516.
    const float closed = std::pow(10.0f, -0.63f);
    EXPECT_NEAR(fresh.gateGain(), 1 - (1 - closed) * 0.632f, 0.01);

    // A voice opens it within a few 4 ms time constants.
    Samples voice = signals::sine(200, 0.05, kRate, -20);
    // This uses the first dsp, whose gate is already closed, not the fresh one.
    run(dsp, voice);
    EXPECT_GT(dsp.gateGain(), 0.99f);
}

TEST(VoiceDSPTest, GainAndPeakAndAnIdleGateAndChorusLeaveTheSignal)
{
    VoiceDSP dsp;
    // 0.01 is small but not zero, here and for the chorus mix. Both stages must still leave every
    // sample exact.
    dsp.setGateAmount(0.01f);
    dsp.setGainLinear(2);
    Samples s = signals::sine(440, 0.1, kRate, -12);
    Samples expected = s;
    for (float& x : expected)
        x *= 2;
    dsp.setChorusOn(true);
    dsp.setChorusMix(0.01f);
    const float peak = run(dsp, s);
    EXPECT_EQ(s, expected);
    // The peak is taken after the gain: 2 * 0.251, about 0.502.
    EXPECT_FLOAT_EQ(peak, float(2 * std::pow(10.0, -12.0 / 20)));
    EXPECT_EQ(dsp.gateGain(), 1.0f);
    Samples none;
    EXPECT_EQ(dsp.process(none.data(), 0, kRate), 0.0f);
}

TEST(VoiceDSPTest, ChorusAddsDelayedVoicesAndResetEmptiesThem)
{
    VoiceDSP dsp;
    dsp.setGateAmount(0);
    dsp.setChorusOn(true);
    dsp.setChorusMix(1);
    Samples click = signals::clicks(0.1, kRate, {0});
    run(dsp, click);
    // The dry half at once; the two voices between 11 and 24 ms later.
    EXPECT_FLOAT_EQ(click[0], 0.5f);
    EXPECT_LT(signals::peakDB(click, 1, size_t(0.011 * kRate)), -120);
    EXPECT_GT(signals::peakDB(click, size_t(0.011 * kRate), size_t(0.025 * kRate)), -12);

    dsp.reset();
    Samples after = signals::silence(0.05, kRate);
    run(dsp, after);
    EXPECT_LT(signals::peakDB(after), -120);
}

} // namespace
