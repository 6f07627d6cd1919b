// The render graph: one 512-frame block at 48 kHz with two decks playing files, an 8-band
// equaliser and the reverb, as a fraction of the block's real time (the column
// "percent_of_realtime"; the goal is under 2 %); and the same graph rendered in real time
// for minutes on end with every core busy, where the decks' readers must keep up (the column
// "underruns"; the goal is 0).

#include "CpuBurner.h"
#include "support/TempStation.h"
#include "support/TestSignals.h"
#include "audio/device/NullOutput.h"
#include "audio/device/OfflineOutput.h"
#include "audio/dsp/Equalizer.h"
#include "audio/dsp/Reverb.h"
#include "audio/graph/EffectNode.h"
#include "audio/graph/Graph.h"
#include "audio/graph/PlayerNode.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <thread>
#include <vector>

using namespace quorvane;
using namespace quorvane::audio;

namespace {

constexpr int kRate = 48000;
constexpr int kBlock = 512;

/// Two decks on their buses into the program mixer, then the equaliser and the reverb: the
/// station's graph on air. Each deck plays a tone file of its own length.
struct StationGraph {
    test::TempStation station;
    Graph graph{kRate, 2, kBlock};
    std::vector<PlayerNode*> decks;
    std::vector<int64_t> deckFrames;
    bool loaded = false;

    /// Files at `fileRate` (another rate than the graph's makes the readers resample too).
    StationGraph(std::initializer_list<double> deckSeconds, int fileRate)
    {
        auto* program = graph.add<MixerNode>();
        double frequency = 440;
        for (double seconds : deckSeconds) {
            const QString path = station.path(QString("deck%1.wav").arg(decks.size()));
            const test::Samples tone = test::signals::sine(frequency, seconds, fileRate, -12);
            frequency *= 1.5;
            test::writeWav(path, {tone, tone}, fileRate);
            auto* bus = graph.add<MixerNode>();
            auto* deck = graph.add<PlayerNode>();
            graph.connect(deck, bus);
            graph.connect(bus, program);
            if (!deck->load(path.toStdString()))
                return;
            decks.push_back(deck);
            deckFrames.push_back(int64_t(seconds * kRate));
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
        loaded = true;
    }

    void start(size_t deck)
    {
        decks[deck]->schedule(0, deckFrames[deck]);
        decks[deck]->play();
    }

    int64_t underruns() const
    {
        int64_t sum = 0;
        for (const PlayerNode* deck : decks)
            sum += deck->underruns();
        return sum;
    }
};

void renderBlock(benchmark::State& state)
{
    constexpr double kSeconds = 60;
    StationGraph g({kSeconds, kSeconds}, kRate);
    if (!g.loaded) {
        state.SkipWithError("the deck's file didn't open");
        return;
    }
    OfflineOutput offline(g.graph);
    std::vector<float> out(size_t(kBlock) * 2);
    std::vector<float> fill(size_t(64 * kBlock) * 2);
    double rendering = 0;
    for (auto _ : state) {
        if (g.decks[0]->segmentFinished() || rendering == 0) {
            // Untimed: start the decks again and let their readers fill up (an offline render
            // waits for them), so the timed blocks below play sound, not underruns.
            for (size_t d = 0; d < g.decks.size(); ++d)
                g.start(d);
            offline.render(fill.data(), 64 * kBlock);
        }
        // Timed: one real-time render of a block.
        const auto start = std::chrono::steady_clock::now();
        g.graph.render(out.data(), kBlock);
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        benchmark::DoNotOptimize(out.data());
        state.SetIterationTime(seconds);
        rendering += seconds;
    }
    // Blocks here follow each other far faster than real time, so a reader may trail them:
    // the loaded render below counts the underruns the air would have.
    // CPU time of a block against the block's own length, in percent.
    state.counters["percent_of_realtime"] = 100.0 * rendering / (double(state.iterations()) * kBlock / kRate);
}

/// `range(0)` minutes of the station's graph rendered in real time on the null output's
/// thread (512 frames at a time, as a device asks) with every core busy at normal priority;
/// the render thread asks for real-time scheduling where `range(1)` says so, as the program
/// does. The decks play files at 44.1 kHz of 97 and 61 seconds, each started again as it
/// ends, so segments begin and end all through the run. Counts the decks' underruns (a
/// reader that fell behind: silence on air) and the renders begun late (the render thread
/// itself held up).
void loadedRender(benchmark::State& state)
{
    const double minutes = double(state.range(0));
    const bool realtime = state.range(1) != 0;
    StationGraph g({97, 61}, 44100);
    if (!g.loaded) {
        state.SkipWithError("the deck's file didn't open");
        return;
    }
    NullOutput output(g.graph, kBlock,
                      realtime ? RealtimeScheduling::Ways{.direct = true, .realtimeKit = false}
                               : RealtimeScheduling::Ways{.direct = false, .realtimeKit = false});
    size_t busyThreads = 0;
    int64_t segments = 0;
    for (auto _ : state) {
        bench::CpuBurner burner;
        busyThreads = burner.threads();
        // On air the output runs before anything plays: the readers find the render thread
        // as it will be (real-time or not) from the first segment on.
        output.start();
        while (output.stats().renders == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        for (size_t d = 0; d < g.decks.size(); ++d)
            g.start(d);
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(minutes * 60);
        while (std::chrono::steady_clock::now() < end) {
            // As the engine's tick would: the next segment as soon as one ends.
            for (size_t d = 0; d < g.decks.size(); ++d)
                if (g.decks[d]->segmentFinished()) {
                    g.start(d);
                    ++segments;
                }
            std::this_thread::sleep_for(std::chrono::milliseconds(33));
        }
        output.stop();
    }
    const NullOutput::Stats stats = output.stats();
    state.counters["underruns"] = double(g.underruns());
    state.counters["underruns_goal"] = 0;
    state.counters["late_renders"] = double(stats.late);
    state.counters["segments"] = double(segments);
    state.counters["realtime"] = stats.realtime ? 1 : 0;
    state.counters["busy_threads"] = double(busyThreads);
}

} // namespace

BENCHMARK(renderBlock)->Unit(benchmark::kMicrosecond)->UseManualTime();
BENCHMARK(loadedRender)
    ->ArgNames({"minutes", "rt"})
    ->Args({1, 0})
    ->Args({10, 0})
    ->Args({10, 1})
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

BENCHMARK_MAIN();
