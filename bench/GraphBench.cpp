// The render graph's cost: one 512-frame block at 48 kHz with two decks playing files, an
// 8-band equaliser and the reverb, as a fraction of the block's real time (the column
// "percent_of_realtime"; the goal is under 2 %).

#include "support/TempStation.h"
#include "support/TestSignals.h"
#include "audio/device/OfflineOutput.h"
#include "audio/dsp/Equalizer.h"
#include "audio/dsp/Reverb.h"
#include "audio/graph/EffectNode.h"
#include "audio/graph/Graph.h"
#include "audio/graph/PlayerNode.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

using namespace quorvane;
using namespace quorvane::audio;

namespace {

constexpr int kRate = 48000;
constexpr int kBlock = 512;
constexpr double kSeconds = 60;

void renderBlock(benchmark::State& state)
{
    test::TempStation station;
    Graph graph(kRate, 2, kBlock);
    auto* program = graph.add<MixerNode>();
    std::vector<PlayerNode*> decks;
    for (double frequency : {440.0, 660.0}) {
        const QString path = station.path(QString("deck%1.wav").arg(frequency));
        const test::Samples tone = test::signals::sine(frequency, kSeconds, kRate, -12);
        test::writeWav(path, {tone, tone}, kRate);
        auto* bus = graph.add<MixerNode>();
        auto* deck = graph.add<PlayerNode>();
        graph.connect(deck, bus);
        graph.connect(bus, program);
        if (!deck->load(path.toStdString())) {
            state.SkipWithError("the deck's file didn't open");
            return;
        }
        decks.push_back(deck);
    }
    auto eq = std::make_unique<Equalizer>(8);
    for (int b = 0; b < 8; ++b) {
        Equalizer::Band band;
        band.frequency = 60.0f * float(1 << b);
        band.gain = b % 2 ? 3.0f : -3.0f;
        band.bandwidth = 1.0f;
        eq->setBand(b, band);
    }
    auto* eqNode = graph.add<EffectNode>(std::move(eq));
    auto reverb = std::make_unique<Reverb>();
    reverb->loadFactoryPreset(ReverbFactoryPreset::largeHall);
    reverb->setDryWetMix(30);
    auto* reverbNode = graph.add<EffectNode>(std::move(reverb));
    graph.connect(program, eqNode);
    graph.connect(eqNode, reverbNode);
    graph.connect(reverbNode, graph.mainMixer());

    auto restart = [&] {
        for (PlayerNode* deck : decks) {
            deck->schedule(0, int64_t(kSeconds * kRate));
            deck->play();
        }
    };
    OfflineOutput offline(graph);
    std::vector<float> out(size_t(kBlock) * 2);
    std::vector<float> fill(size_t(64 * kBlock) * 2);
    double rendering = 0;
    for (auto _ : state) {
        if (decks[0]->segmentFinished() || rendering == 0) {
            // Untimed: start the decks again and let their readers fill up (an offline render
            // waits for them), so the timed blocks below play sound, not underruns.
            restart();
            offline.render(fill.data(), 64 * kBlock);
        }
        // Timed: one real-time render of a block.
        const auto start = std::chrono::steady_clock::now();
        graph.render(out.data(), kBlock);
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        benchmark::DoNotOptimize(out.data());
        state.SetIterationTime(seconds);
        rendering += seconds;
    }
    int64_t underruns = 0;
    for (PlayerNode* deck : decks)
        underruns += deck->underruns();
    state.counters["underruns"] = double(underruns);
    // CPU time of a block against the block's own length, in percent.
    state.counters["percent_of_realtime"] = 100.0 * rendering / (double(state.iterations()) * kBlock / kRate);
}

} // namespace

BENCHMARK(renderBlock)->Unit(benchmark::kMicrosecond)->UseManualTime();

BENCHMARK_MAIN();
