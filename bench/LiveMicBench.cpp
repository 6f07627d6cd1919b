// The live voice path: one 256-frame block at 48 kHz from the input's handler through the
// voice processor and the ring into a graph that renders it through the whole voice chain
// (worst block over 10^5, against the block's period, and allocations on those threads), and
// the delay in process from a block arriving to the render that carries it.
#include "audio/graph/EffectNode.h"
#include "audio/graph/Graph.h"
#include "audio/rt/RtAllocGuard.h"
#include "voice/FastMicInput.h"
#include "voice/MicRingNode.h"
#include "voice/VoiceChain.h"
#include "voice/VoiceFXSettings.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

using namespace quorvane;

namespace {

constexpr double kRate = 48000;
constexpr int kBlock = 256;

// An input whose blocks the benchmark hands over itself.
struct BenchDevice : MicInput::Device {
    bool start(std::string*) override { return true; }
    void stop() override {}
};

struct VoicePath {
    FastMicInput input{[](double, MicInput::BlockHandler, std::string*) {
        return std::unique_ptr<MicInput::Device>(std::make_unique<BenchDevice>());
    }};
    audio::Graph graph{kRate, 2, kBlock};
    VoiceChain chain;

    VoicePath()
    {
        input.prepare(kRate);
        input.start();
        chain.attach(graph);
        graph.connect(input.makeSourceNode(graph), chain.input());
        chain.connectInternally(graph);
        graph.connect(chain.output(), graph.mainMixer());
        VoiceFXSettings everything;
        everything.enabled = true;
        everything.chorusOn = true;
        chain.apply(everything);
        input.dsp().setChorusOn(true);
    }
};

void VoicePathPerBlock(benchmark::State& state)
{
    VoicePath path;
    std::vector<float> voice(kBlock);
    std::vector<float> out(2 * kBlock);
    double worst = 0;
    int64_t n = 0;
    const uint64_t before = audio::RtAllocGuard::allocations();
    for (auto _ : state) {
        for (int i = 0; i < kBlock; ++i)
            voice[size_t(i)] = 0.5f * float(std::sin(0.0577 * double(n * kBlock + i)));
        const auto t0 = std::chrono::steady_clock::now();
        {
            audio::RtAllocGuard::Scope scope;
            path.input.pull(voice.data(), kBlock);
            path.graph.render(out.data(), kBlock);
        }
        worst = std::max(worst, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
        benchmark::DoNotOptimize(out.data());
        ++n;
    }
    const double period = kBlock / kRate;
    state.counters["worst_us"] = worst * 1e6;
    state.counters["worst_pct_of_block"] = 100 * worst / period;
    state.counters["allocations"] = double(audio::RtAllocGuard::allocations() - before);
}
BENCHMARK(VoicePathPerBlock)->Iterations(100000)->Unit(benchmark::kMicrosecond);

// Frames from the block that carries a click into the input to the first rendered frame that
// carries it, with the chain out of the way.
void InputToRenderDelay(benchmark::State& state)
{
    int64_t delay = -1;
    for (auto _ : state) {
        VoicePath path;
        VoiceFXSettings plain;
        plain.enabled = false;
        path.chain.apply(plain);
        path.input.dsp().setChorusOn(false);
        path.input.dsp().setGateAmount(0);
        std::vector<float> silence(kBlock, 0.0f), out(2 * kBlock);
        // The reader settles at its lag behind a steady writer first.
        for (int i = 0; i < 64; ++i) {
            path.input.pull(silence.data(), kBlock);
            path.graph.render(out.data(), kBlock);
        }
        std::vector<float> click(kBlock, 0.0f);
        click[0] = 1;
        path.input.pull(click.data(), kBlock);
        delay = -1;
        for (int b = 0; b < 16 && delay < 0; ++b) {
            path.graph.render(out.data(), kBlock);
            for (int i = 0; i < kBlock; ++i)
                if (std::abs(out[size_t(2 * i)]) > 0.1f) {
                    delay = int64_t(b) * kBlock + i;
                    break;
                }
            path.input.pull(silence.data(), kBlock);
        }
    }
    state.counters["delay_frames"] = double(delay);
    state.counters["delay_ms"] = 1000.0 * double(delay) / kRate;
}
BENCHMARK(InputToRenderDelay)->Iterations(1);

} // namespace
