#include "audio/dsp/Dynamics.h"

#include "DspTestSupport.h"

#include <gtest/gtest.h>

using namespace quorvane;
using namespace quorvane::test;
using audio::Dynamics;

namespace {

constexpr int kRate = 48000;

double outputPeakDB(Dynamics& d, double levelDB)
{
    std::vector<Samples> signal = {signals::sine(1000, 1.0, kRate, levelDB),
                                   signals::sine(1000, 1.0, kRate, levelDB)};
    render(d, signal, kRate);
    return signals::peakDB(signal[1], kRate / 2);
}

TEST(DynamicsTest, CompressesAboveTheThresholdByTheHeadRoomsRatio)
{
    struct Case {
        float threshold, headRoom, masterGain;
        double inDB, expectedDB;
    };
    const std::vector<Case> cases = {
        // -30 dB with 3 dB of head room is 10:1: -6 dB comes out 2.4 dB above the threshold.
        {-30, 3, 0, -6, -27.6},
        {-30, 3, 13, -6, -14.6},
        // -22.3 dB with 6.85 dB of head room: ratio 3.26.
        {-22.3f, 6.85f, 0, -10, -18.53},
        // Below the threshold only the master gain acts.
        {-30, 3, 5, -40, -35},
        // Head room that reaches full scale: no compression.
        {-8, 14, 0, -3, -3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.threshold) + " / " + std::to_string(c.headRoom) + " at " +
                     std::to_string(c.inDB));
        Dynamics d;
        Dynamics::Parameters p;
        p.threshold = c.threshold;
        p.headRoom = c.headRoom;
        p.attackTime = 0.003f;
        p.releaseTime = 0.15f;
        p.masterGain = c.masterGain;
        d.setParameters(p);
        EXPECT_NEAR(outputPeakDB(d, c.inDB), c.expectedDB, 0.5);
    }
}

TEST(DynamicsTest, ExpandsBelowTheExpansionThreshold)
{
    Dynamics d;
    Dynamics::Parameters p;
    p.expansionThreshold = -40;
    p.expansionRatio = 2;
    d.setParameters(p);
    // 10 dB under the expansion threshold falls 10 dB further.
    EXPECT_NEAR(outputPeakDB(d, -50), -60, 1.0);
}

TEST(DynamicsTest, BypassAndWildSettings)
{
    Dynamics bypassed;
    bypassed.setBypass(true);
    std::vector<Samples> signal = {signals::sine(300, 0.2, kRate, 0)};
    const auto dry = signal;
    render(bypassed, signal, kRate);
    EXPECT_EQ(signal, dry);

    Dynamics wild;
    wild.setParameters({NAN, 0, 1e9f, INFINITY, 0, -1, 1e9f});
    std::vector<Samples> loud = {signals::sine(300, 0.5, kRate, 0)};
    loud[0][100] = NAN;
    render(wild, loud, kRate);
    loud[0][100] = 0;
    EXPECT_TRUE(finiteAndBounded(loud[0], 200));
}

} // namespace
