/*
 * Runs four effect units and a voice processor on a render thread while the main thread rewrites
 * the effects' settings 3000 times. The units are prepared before that thread starts; from then on
 * the two sides share the units and three atomics. One ends the render loop, one remembers any bad
 * block, and one counts blocks to prove that rendering took place.
 */
#include "audio/dsp/Delay.h"
#include "audio/dsp/Dynamics.h"
#include "audio/dsp/Equalizer.h"
#include "audio/dsp/Reverb.h"
#include "audio/dsp/VoiceDSP.h"
#include "audio/rt/RtAllocGuard.h"

#include "DspTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace quorvane;
using namespace quorvane::test;
using namespace quorvane::audio;

namespace {

// The main thread changes every unit's settings while a render thread runs them: the render
// side only ever sees whole settings (the sanitizer run checks the hand-over), stays finite and
// allocates nothing.
TEST(DspHandoverTest, SettingsChangeWhileTheRenderThreadRuns)
{
    constexpr int kRate = 48000, kBlock = 256;
    Equalizer eq(7);
    Dynamics dynamics;
    Delay delay;
    Reverb reverb;
    VoiceDSP voice;
    std::vector<EffectUnit*> units = {&eq, &dynamics, &delay, &reverb};
    for (EffectUnit* u : units)
        u->prepare(kRate, 2, kBlock);

    std::atomic<bool> stop{false};
    std::atomic<bool> finite{true};
    std::atomic<int> blocks{0};
    const uint64_t allocationsBefore = RtAllocGuard::allocations();
    std::thread render([&] {
        std::vector<Samples> buffer = {Samples(kBlock), Samples(kBlock)};
        float* pointers[] = {buffer[0].data(), buffer[1].data()};
        const Samples tone = signals::sine(440, double(kBlock) / kRate, kRate, -6);
        while (!stop.load()) {
            // Processing is in place, so each block starts from a fresh tone. The copy must fit
            // the existing storage, or the addresses in pointers would go stale.
            buffer[0] = tone;
            buffer[1] = tone;
            {
                // Only processing is inside the scope, so the buffer copies and the check stay
                // uncounted.
                RtAllocGuard::Scope rendering;
                for (EffectUnit* u : units)
                    u->process(pointers, 2, kBlock);
                voice.process(pointers[1], kBlock, kRate);
            }
            if (!finiteAndBounded(buffer[0], 1e6f))
                finite = false;
            ++blocks;
        }
    });
    for (int i = 0; i < 3000; ++i) {
        // x sweeps 0 to 0.99 every 100 steps: i = 150 gives 0.5, which sets band 3 to 7520 Hz at 0
        // dB.
        const float x = float(i % 100) / 100;
        eq.setBand(i % 7, {FilterType(i % 5), 20 + 15000 * x, 0.1f + 3 * x, -12 + 24 * x, i % 11 == 0});
        eq.setBypass(i % 13 == 0);
        dynamics.setParameters({-40 + 40 * x, 0.1f + 20 * x, 1 + 10 * x, -80 + 40 * x, 0.001f, 0.05f, 6 * x});
        delay.setParameters({1.5f * x, 90 * x, 200 + 10000 * x, 100 * x});
        reverb.setParameters(
            {100 * x, 0, 0.0001f + 0.05f * x, 0.01f + 0.9f * x, 0.1f + 10 * x, 0.1f + 5 * x, 1});
    }
    // The render thread must have run alongside at least a little.
    while (blocks.load() < 50) {
    }
    // Must come before join(), which would otherwise wait forever.
    stop = true;
    render.join();
    EXPECT_TRUE(finite.load());
    EXPECT_EQ(RtAllocGuard::allocations(), allocationsBefore);
}

} // namespace
