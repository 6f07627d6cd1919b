/*
 * Checks the equaliser by rendering known signals through it and comparing them with dry copies.
 * Gain tests measure one tone at a time as a level difference in dB, bypass is compared sample by
 * sample, and extreme settings need only give finite, bounded output. Settings are made before
 * render(), which calls prepare(), so they have to survive that call.
 */
#include "audio/dsp/Equalizer.h"

#include "DspTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace quorvane;
using namespace quorvane::test;
using audio::Equalizer;
using audio::FilterType;

namespace {

constexpr int kRate = 48000;

// The gain in dB the equaliser gives a tone of `frequency`, measured on the rendered signal.
double measuredGain(Equalizer& eq, double frequency)
{
    std::vector<Samples> signal = {signals::sine(frequency, 1.0, kRate, -20)};
    // render() overwrites the signal, so the dry copy must be taken first.
    const Samples dry = signal[0];
    render(eq, signal, kRate);
    // Levels in dB subtract to a gain: in at -20 and out at -14 is 6.
    return signals::rmsDB(signal[0], kRate / 2) - signals::rmsDB(dry, kRate / 2);
}

TEST(EqualizerTest, EachBandShapesTheSpectrumAsSet)
{
    struct Case {
        Equalizer::Band band;
        double probeHz;
        double expectedDB;
        double tolerance;
    };
    // Shelves and peaks are probed both where they act and far away. The pass filters follow a
    // second-order slope: 50 Hz is two octaves below 200 Hz, at 12 dB each, so -24. The low pass
    // expects -25.7 because the bilinear transform steepens it near half the sample rate:
    // (tan(pi/6) / tan(pi/24))^4 is about 370.
    const std::vector<Case> cases = {
        {{FilterType::parametric, 1000, 1.0f, 6}, 1000, 6, 0.5},
        {{FilterType::parametric, 3200, 1.2f, -9}, 3200, -9, 0.5},
        {{FilterType::parametric, 1000, 1.0f, 6}, 100, 0, 0.5},
        {{FilterType::lowShelf, 110, 0, 6}, 25, 6, 0.5},
        {{FilterType::lowShelf, 110, 0, 6}, 2000, 0, 0.5},
        {{FilterType::highShelf, 10000, 0, 4}, 20000, 4, 0.5},
        {{FilterType::highPass, 200, 0, 0}, 50, -24, 1.0},
        {{FilterType::highPass, 200, 0, 0}, 200, -3, 0.5},
        {{FilterType::highPass, 200, 0, 0}, 4000, 0, 0.5},
        {{FilterType::lowPass, 2000, 0, 0}, 8000, -25.7, 1.0},
        {{FilterType::parametric, 1000, 1.0f, 6, true}, 1000, 0, 0.01},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(int(c.band.type)) + " " + std::to_string(c.band.frequency) +
                     " Hz, probed at " + std::to_string(c.probeHz));
        // A new equaliser for each case keeps filter state and bands from carrying over.
        Equalizer eq(1);
        eq.setBand(0, c.band);
        EXPECT_NEAR(measuredGain(eq, c.probeHz), c.expectedDB, c.tolerance);
    }
}

TEST(EqualizerTest, GlobalGainAddsToTheBands)
{
    Equalizer eq(2);
    eq.setBand(0, {FilterType::parametric, 1000, 1, 3});
    eq.setBand(1, {FilterType::parametric, 1000, 1, 2});
    eq.setGlobalGain(-4);
    // Gains in dB add up: 3 + 2 - 4 = 1.
    EXPECT_NEAR(measuredGain(eq, 1000), 1, 0.5);
}

TEST(EqualizerTest, BypassLeavesEverySampleAsItWas)
{
    Equalizer eq(3);
    // These settings would audibly change the signal, so the exact comparison below fails if
    // bypass lets any of them through.
    eq.setBand(0, {FilterType::highPass, 80, 0, 0});
    eq.setBand(1, {FilterType::parametric, 400, 1, -3});
    eq.setGlobalGain(-6);
    eq.setBypass(true);
    std::vector<Samples> signal = {signals::sine(440, 0.2, kRate), signals::clicks(0.2, kRate, {10, 500})};
    const auto dry = signal;
    render(eq, signal, kRate);
    EXPECT_EQ(signal, dry);
}

TEST(EqualizerTest, AnySettingStaysFinite)
{
    // 24000 is exactly half the sample rate, the highest frequency it can represent, and 23999
    // lies just below it.
    const float wild[] = {0, -5, 1e9f, NAN, INFINITY, 24000, 23999};
    for (float value : wild) {
        SCOPED_TRACE(value);
        Equalizer eq(5);
        eq.setBand(0, {FilterType::highPass, value, 0, 0});
        eq.setBand(1, {FilterType::lowShelf, value, 0, value});
        eq.setBand(2, {FilterType::parametric, value, value, value});
        // The frequency stays ordinary here, so the extreme value reaches the gain of an otherwise
        // normal filter.
        eq.setBand(3, {FilterType::highShelf, 1000, 1, value});
        eq.setBand(4, {FilterType::lowPass, value, 0, 0});
        eq.setGlobalGain(value);
        std::vector<Samples> signal = {signals::sine(1000, 0.5, kRate, 0)};
        render(eq, signal, kRate);
        // Four bands and the global gain at their +48 dB and +24 dB limits: loud, but finite.
        EXPECT_TRUE(finiteAndBounded(signal[0], 1e9f));
    }
}

} // namespace
