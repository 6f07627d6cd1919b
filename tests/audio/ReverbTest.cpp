/*
 * Sends clicks and sines through the reverb and measures the level of what comes back. Each case
 * sets up its own Reverb, then hands its channels to render, which leaves the result in the same
 * vectors. A test that compares with the input therefore has to copy it first.
 */
#include "audio/dsp/Reverb.h"

#include "DspTestSupport.h"

#include <gtest/gtest.h>

using namespace quorvane;
using namespace quorvane::test;
using audio::Reverb;
using audio::ReverbFactoryPreset;

namespace {

// The frame numbers in the decay test are written for this rate: 4800 is 0.1 s.
constexpr int kRate = 48000;

// The reverb's answer to a click at frame 0, both channels, over `seconds`.
std::vector<Samples> impulseResponse(Reverb& r, double seconds)
{
    std::vector<Samples> signal = {signals::clicks(seconds, kRate, {0}),
                                   signals::clicks(seconds, kRate, {0})};
    render(r, signal, kRate);
    return signal;
}

TEST(ReverbTest, TailStartsAtTheEarliestReflectionAndDecaysAtTheSetRate)
{
    Reverb r;
    r.setParameters({100, 0, 0.02f, 0.08f, 1.0f, 0.5f, 1});
    const auto out = impulseResponse(r, 3.0);
    // Nothing before the earliest reflection.
    EXPECT_LT(signals::peakDB(out[0], 1, 950), -120);
    // Decay time 1 s: about 60 dB down a second later (the decay at Nyquist makes it faster).
    const double early = signals::rmsDB(out[0], 4800, 14400);
    // Both windows are 0.2 s long and start exactly 48000 frames apart, so a 1 s decay time gives
    // the 60 dB directly.
    const double later = signals::rmsDB(out[0], 52800, 62400);
    EXPECT_NEAR(early - later, 60, 12);
    // The early window ends at 0.3 s. By 2 s the tail has had 1.7 s more to fall, about 102 dB.
    EXPECT_LT(signals::rmsDB(out[0], 2 * kRate, 3 * kRate), early - 100);
    // The two channels are not the same signal.
    EXPECT_NE(out[0], out[1]);
}

TEST(ReverbTest, LargerRoomsRingLonger)
{
    double previous = -1000;
    // The order matters: each room must ring at least 10 dB louder in its second second than the
    // one before it.
    for (auto preset :
         {ReverbFactoryPreset::smallRoom, ReverbFactoryPreset::mediumHall, ReverbFactoryPreset::cathedral}) {
        SCOPED_TRACE(int(preset));
        Reverb r;
        r.setParameters(Reverb::factoryPreset(preset));
        const auto out = impulseResponse(r, 2.0);
        const double tail = signals::rmsDB(out[0], kRate, 2 * kRate);
        EXPECT_GT(tail, previous + 10);
        previous = tail;
    }
}

TEST(ReverbTest, ExtremeSettingsStayFinite)
{
    const std::vector<Reverb::Parameters> extremes = {
        {100, 20, 0.0001f, 0.0001f, 20, 20, 1000}, {100, 20, 1, 1, 20, 20, 1},
        {100, 20, 0.0001f, 1, 20, 0.001f, 1},      {NAN, NAN, NAN, NAN, NAN, NAN, NAN},
        {1e9f, 1e9f, -1, 1e9f, 0, 1e9f, -5},
    };
    for (size_t i = 0; i < extremes.size(); ++i) {
        SCOPED_TRACE(i);
        Reverb r;
        r.setParameters(extremes[i]);
        std::vector<Samples> signal = {signals::sine(200, 10.0, kRate, 0),
                                       signals::sine(300, 10.0, kRate, 0)};
        signal[0][5] = NAN;
        render(r, signal, kRate);
        // The bad frame is taken out of the check. What must stay finite is the rest of the left
        // channel and all of the right.
        signal[0][5] = 0;
        EXPECT_TRUE(finiteAndBounded(signal[0], 1000));
        EXPECT_TRUE(finiteAndBounded(signal[1], 1000));
    }
}

TEST(ReverbTest, DryOnlyMixAndBypassLeaveTheSignal)
{
    for (bool bypass : {false, true}) {
        Reverb r;
        r.setParameters({0, 0, 0.01f, 0.05f, 2, 1, 1});
        r.setBypass(bypass);
        std::vector<Samples> signal = {signals::sine(440, 0.3, kRate)};
        const auto dry = signal;
        render(r, signal, kRate);
        // Compared sample for sample, with no tolerance.
        EXPECT_EQ(signal, dry);
    }
    // Loading a room keeps the mix the user chose.
    Reverb r;
    r.setDryWetMix(15);
    r.loadFactoryPreset(ReverbFactoryPreset::plate);
    EXPECT_FLOAT_EQ(r.parameters().dryWetMix, 15);
    EXPECT_FLOAT_EQ(r.parameters().decayTimeAt0Hz,
                    Reverb::factoryPreset(ReverbFactoryPreset::plate).decayTimeAt0Hz);
}

} // namespace
