// The playout engine's costs: one tick with everything running, one render block with and
// without eight stream subscribers, the tap worker's fan-out per meter block, the time
// from startTrack to the first audible frame, the main thread's share of startTrack with the
// track read ahead and without, the station's CPU on air with two stream encoders, and the
// real-time render with every core busy, with and without real-time priority.

#include "CpuBurner.h"
#include "core/Clock.h"
#include "playout/PcmFanOut.h"
#include "playout/PlayoutHooks.h"
#include "playout/PlayoutEngine.h"
#include "core/StationDefaults.h"
#include "support/TempStation.h"
#include "support/TestSignals.h"
#include "core/UserDefaults.h"
#include "audio/device/NullOutput.h"
#include "audio/graph/Graph.h"
#include "streaming/AACEncoder.h"
#include "streaming/EngineFeed.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <chrono>
#include <cmath>
#include <memory>
#include <optional>
#include <vector>

#include <sys/resource.h>

using namespace quorvane;

namespace {

constexpr int kRate = 48000;
constexpr int kTickFrames = kRate / PlayoutEngine::kTickHz;

std::unique_ptr<PlayoutEngine> offlineEngine()
{
    auto options = PlayoutEngine::Options::offline();
    return std::make_unique<PlayoutEngine>(std::move(options));
}

Track toneTrack(const QString& path, double seconds, double frequency)
{
    if (!QFileInfo::exists(path))
        test::writeWav(path, {test::signals::sine(frequency, seconds, 8000, -12)}, 8000);
    Track t;
    t.path = path;
    t.title = QFileInfo(path).baseName();
    t.duration = seconds;
    return t;
}

/// A station in the middle of a side-chained liner: both decks play, the deck side-chain
/// follows the liner and the live voice keys the programme side-chain.
struct BusyStation {
    test::TempStation station;
    SimulatedClock clock{1'000'000};
    std::unique_ptr<PlayoutEngine> engine;

    BusyStation()
    {
        registerStationDefaults(UserDefaults::standard());
        engine = offlineEngine();
        engine->startTrack(toneTrack(station.path("song.wav"), 600, 440), Transition::cut());
        engine->startTrack(toneTrack(station.path("liner.wav"), 600, 1000), Transition::sidechain(6, false));
        engine->setSidechainSource(PlayoutEngine::SidechainSource::mic, true);
    }
    void renderOneTick()
    {
        clock.advance(1.0 / PlayoutEngine::kTickHz);
        engine->renderOffline(kTickFrames);
        engine->raiseSidechainKey(0.3f);
        QCoreApplication::processEvents();
    }
};

void BM_Tick(benchmark::State& state)
{
    BusyStation s;
    std::vector<double> micros;
    for (auto _ : state) {
        state.PauseTiming();
        s.renderOneTick();
        state.ResumeTiming();
        const auto t0 = std::chrono::steady_clock::now();
        s.engine->tick();
        micros.push_back(
            std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count());
    }
    std::sort(micros.begin(), micros.end());
    state.counters["p50_us"] = micros[micros.size() / 2];
    state.counters["p99_us"] = micros[std::min(micros.size() - 1, micros.size() * 99 / 100)];
}
BENCHMARK(BM_Tick)->Iterations(3000)->Unit(benchmark::kMicrosecond);

void BM_RenderBlock(benchmark::State& state)
{
    BusyStation s;
    const int subscribers = int(state.range(0));
    // Each subscriber copies its block, as an encoder copies into its own ring.
    std::vector<std::vector<float>> sinks(size_t(subscribers), std::vector<float>(2 * 2048));
    std::vector<audio::Tap::Token> tokens;
    for (int i = 0; i < subscribers; ++i) {
        tokens.push_back(s.engine->addPcmSubscriber([&sinks, i](const audio::Tap::Block& b) {
            for (int c = 0; c < std::min(2, b.channelCount); ++c)
                std::copy_n(b.channels[c], b.frames, sinks[size_t(i)].data() + c * 2048);
        }));
    }
    const int block = 256;
    for (auto _ : state)
        benchmark::DoNotOptimize(s.engine->renderOffline(block));
    // Each subscriber runs on its own thread: it ends before the sinks it writes go.
    for (const audio::Tap::Token token : tokens)
        s.engine->removePcmSubscriber(token);
    // The real time one block lasts, to read the render time against.
    state.counters["block_us"] = 1e6 * block / kRate;
}
BENCHMARK(BM_RenderBlock)->Arg(0)->Arg(8)->Unit(benchmark::kMicrosecond);

/// The render thread's own cost, as with a device: the graph renders one block and its tap
/// worker delivers in the background, with `range` stream subscribers or none.
void BM_RenderThreadBlock(benchmark::State& state)
{
    BusyStation s;
    std::vector<audio::Tap::Token> tokens;
    std::atomic<int64_t> seen = 0;
    for (int i = 0; i < int(state.range(0)); ++i)
        tokens.push_back(
            s.engine->addPcmSubscriber([&seen](const audio::Tap::Block& b) { seen += b.frames; }));
    audio::Graph& graph = s.engine->stationBuses().graph();
    const int block = 256;
    std::vector<float> out(size_t(block) * size_t(graph.channels()));
    for (auto _ : state)
        graph.render(out.data(), block, audio::Graph::Mode::Offline);
    for (const audio::Tap::Token token : tokens)
        s.engine->removePcmSubscriber(token);
    state.counters["block_us"] = 1e6 * block / kRate;
}
BENCHMARK(BM_RenderThreadBlock)->Arg(0)->Arg(8)->Unit(benchmark::kMicrosecond);

/// The tap worker's share of the stream fan-out: one meter block handed to `range` stream
/// subscribers, each of which copies it into its own ring (their encoding runs elsewhere).
void BM_FanOutPerMeterBlock(benchmark::State& state)
{
    constexpr int kFrames = PlayoutEngine::kMeterTapFrames;
    PcmFanOut fanOut(2, kFrames, 65536);
    std::atomic<int64_t> seen = 0;
    for (int i = 0; i < int(state.range(0)); ++i)
        fanOut.add([&seen](const PcmFanOut::Block& b) { seen += b.frames; });
    std::vector<float> left(kFrames, 0.25f), right(kFrames, -0.25f);
    const float* channels[2] = {left.data(), right.data()};
    int64_t first = 0;
    for (auto _ : state) {
        fanOut.deliver({channels, 2, kFrames, double(kRate), first});
        first += kFrames;
        // Paced like the real tap, so the subscribers keep up and nothing is dropped.
        state.PauseTiming();
        while (seen < first * state.range(0) && fanOut.droppedFrames() == 0)
            std::this_thread::yield();
        state.ResumeTiming();
    }
    state.counters["block_us"] = 1e6 * kFrames / kRate;
    state.counters["dropped"] = double(fanOut.droppedFrames());
}
BENCHMARK(BM_FanOutPerMeterBlock)->Arg(0)->Arg(8)->Unit(benchmark::kMicrosecond);

/// Two-hour files of a tone in each format, made once with ffmpeg in the build folder. The
/// missing ones are all made at the first call, side by side: each compressed one takes a
/// minute or more on its own core, and one after another they held up a fresh `make bench`.
QString longFile(const QString& extension)
{
    static const QString dir = [] {
        const QString made = QDir::currentPath() + "/bench-files";
        QDir().mkpath(made);
        std::vector<std::unique_ptr<QProcess>> encoders;
        for (const QString format : {"wav", "flac", "mp3", "m4a"}) {
            const QString path = made + "/two-hours." + format;
            if (QFileInfo::exists(path))
                continue;
            QStringList args = {"-v",
                                "error",
                                "-y",
                                "-f",
                                "lavfi",
                                "-i",
                                "sine=frequency=440:sample_rate=44100:duration=7200"};
            if (format == "m4a")
                args << "-c:a"
                     << "aac"
                     << "-b:a"
                     << "96k";
            else if (format == "mp3")
                args << "-c:a"
                     << "libmp3lame"
                     << "-b:a"
                     << "96k";
            args << path;
            encoders.push_back(std::make_unique<QProcess>());
            encoders.back()->start("ffmpeg", args);
        }
        for (const auto& encoder : encoders)
            encoder->waitForFinished(-1);
        return made;
    }();
    return dir + "/two-hours." + extension;
}

/// The two-hour file of `extension` as a track cued `cueIn` seconds in.
Track longTrack(const char* extension, double cueIn)
{
    Track t;
    t.path = longFile(extension);
    t.title = "long";
    t.duration = 7200;
    t.cueIn = cueIn;
    return t;
}

void BM_StartToAudible(benchmark::State& state, const char* extension, double cueIn)
{
    test::TempStation station;
    SimulatedClock clock{1'000'000};
    registerStationDefaults(UserDefaults::standard());
    auto engine = offlineEngine();
    const Track t = longTrack(extension, cueIn);
    if (!QFileInfo::exists(t.path)) {
        state.SkipWithError("ffmpeg could not make the file");
        return;
    }
    for (auto _ : state) {
        if (!engine->startTrack(t, Transition::cut())) {
            state.SkipWithError("the track did not start");
            return;
        }
        bool audible = false;
        for (int i = 0; i < 400 && !audible; ++i) {
            const auto out = engine->renderOffline(256);
            audible = std::any_of(out[0].begin(), out[0].end(), [](float v) { return std::abs(v) > 1e-4f; });
        }
        if (!audible)
            state.SkipWithError("no sound within 400 blocks");
    }
}
BENCHMARK_CAPTURE(BM_StartToAudible, wav_cue0, "wav", 0)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK_CAPTURE(BM_StartToAudible, wav_cue90min, "wav", 5400)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);
BENCHMARK_CAPTURE(BM_StartToAudible, flac_cue0, "flac", 0)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK_CAPTURE(BM_StartToAudible, flac_cue90min, "flac", 5400)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);
BENCHMARK_CAPTURE(BM_StartToAudible, mp3_cue0, "mp3", 0)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK_CAPTURE(BM_StartToAudible, mp3_cue90min, "mp3", 5400)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);
BENCHMARK_CAPTURE(BM_StartToAudible, m4a_cue0, "m4a", 0)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK_CAPTURE(BM_StartToAudible, m4a_cue90min, "m4a", 5400)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);

/// The main thread's share of a start: startTrack() alone, crossfading against the deck on
/// air, with a two-hour file of each kind (and an M4A cued 90 minutes in). `prepared`: the
/// track was announced as the next one and read ahead before its start (the start the queue
/// drives); otherwise it is opened and read inside the call (a manual start of another
/// track). Between starts the graph renders, so each start also frees what the start before
/// it left. The mean, the longest and the goal for the longest.
void BM_StartTrackMainThread(benchmark::State& state, const char* extension, bool prepared, double cueIn = 0)
{
    test::TempStation station;
    SimulatedClock clock{1'000'000};
    registerStationDefaults(UserDefaults::standard());
    auto engine = offlineEngine();
    const Track t = longTrack(extension, cueIn);
    if (!QFileInfo::exists(t.path)) {
        state.SkipWithError("ffmpeg could not make the file");
        return;
    }
    std::optional<Track> next;
    PlayoutHooks hooks;
    hooks.peekNextTrack = [&next] { return next; };
    engine->setHooks(std::move(hooks));
    engine->startTrack(toneTrack(station.path("song.wav"), 600, 440), Transition::cut());
    double longest = 0;
    for (auto _ : state) {
        if (prepared) {
            next = t;
            engine->tick();
            while (!engine->nextTrackReady())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        const auto start = std::chrono::steady_clock::now();
        const bool started = engine->startTrack(t, Transition::crossfade(2));
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (!started) {
            state.SkipWithError("the track did not start");
            return;
        }
        state.SetIterationTime(seconds);
        longest = std::max(longest, seconds * 1000);
        next.reset();
        engine->tick();
        for (int i = 0; i < 16; ++i)
            engine->renderOffline(256);
    }
    state.counters["longest_ms"] = longest;
    state.counters["goal_ms"] = 5;
}
// Each file kind read ahead and not, and a two-hour M4A cued 90 minutes in.
const bool kStartTrackCases = [] {
    struct Case {
        const char* name;
        const char* extension;
        double cueIn;
    };
    for (const Case c : {Case{"wav", "wav", 0}, Case{"flac", "flac", 0}, Case{"mp3", "mp3", 0},
                         Case{"m4a", "m4a", 0}, Case{"m4a_cue90min", "m4a", 5400}})
        for (const bool prepared : {true, false})
            benchmark::RegisterBenchmark(
                ("BM_StartTrackMainThread/" + std::string(c.name) + (prepared ? "_prepared" : "_unprepared"))
                    .c_str(),
                BM_StartTrackMainThread, c.extension, prepared, c.cueIn)
                ->UseManualTime()
                ->Unit(benchmark::kMillisecond)
                ->Iterations(20);
    return true;
}();

/// Runs the event loop for `seconds`, so the engine's tick runs as on air.
void runOnAir(double seconds)
{
    QEventLoop loop;
    QTimer::singleShot(int(seconds * 1000), &loop, &QEventLoop::quit);
    loop.exec();
}

/// The station's whole CPU while it plays on air in real time (the null output, its tick on
/// the event loop) with two stream servers, each fed by the engine as a stream client feeds
/// its own: with `range(0)` their AAC encoders at 128 kbit/s, without it subscribers that only
/// copy each block (the station's own share). The process's share of one core and its
/// context switches per second.
void BM_StationCpuOnAir(benchmark::State& state)
{
    const bool encode = state.range(0) != 0;
    test::TempStation station;
    registerStationDefaults(UserDefaults::standard());
    PlayoutEngine::Options options;
    options.makeOutput = [](audio::Graph& g, const QString&) {
        return std::unique_ptr<audio::Output>(std::make_unique<audio::NullOutput>(g));
    };
    PlayoutEngine engine(std::move(options));
    EngineFeed feed(engine);
    engine.startTrack(toneTrack(station.path("song.wav"), 600, 440), Transition::cut());
    std::vector<std::unique_ptr<AACEncoder>> encoders;
    std::vector<std::vector<float>> copies(2, std::vector<float>(2 * PlayoutEngine::kMeterTapFrames));
    std::vector<audio::Tap::Token> tokens;
    std::atomic<int64_t> bytes = 0;
    for (int i = 0; i < 2; ++i) {
        if (!encode) {
            std::vector<float>& copy = copies[size_t(i)];
            tokens.push_back(feed.addPcmSubscriber([&copy](const audio::Tap::Block& pcm) {
                for (int c = 0; c < std::min(2, pcm.channelCount); ++c)
                    std::copy_n(pcm.channels[c], std::min(pcm.frames, PlayoutEngine::kMeterTapFrames),
                                copy.data() + c * PlayoutEngine::kMeterTapFrames);
            }));
            continue;
        }
        encoders.push_back(std::make_unique<AACEncoder>(128000, feed.outputSampleRate()));
        AACEncoder* e = encoders.back().get();
        e->setOnPacket([&bytes, e](const QByteArray& packet, int64_t) { bytes += e->adts(packet).size(); });
        tokens.push_back(feed.addPcmSubscriber([e](const audio::Tap::Block& pcm) { e->encode(pcm); }));
    }
    const auto usage = [] {
        rusage u{};
        getrusage(RUSAGE_SELF, &u);
        const double cpu =
            u.ru_utime.tv_sec + u.ru_utime.tv_usec / 1e6 + u.ru_stime.tv_sec + u.ru_stime.tv_usec / 1e6;
        return std::pair<double, double>(cpu, double(u.ru_nvcsw + u.ru_nivcsw));
    };
    constexpr double kSeconds = 10;
    double cpu = 0, switches = 0;
    for (auto _ : state) {
        const auto before = usage();
        runOnAir(kSeconds);
        const auto after = usage();
        cpu = after.first - before.first;
        switches = after.second - before.second;
    }
    for (const audio::Tap::Token token : tokens)
        feed.removePcmSubscriber(token);
    state.counters["cpu_percent"] = 100 * cpu / kSeconds;
    state.counters["goal_percent"] = 5;
    state.counters["switches_per_s"] = switches / kSeconds;
    if (encode)
        state.counters["aac_kbit_per_s"] = 8 * double(bytes) / 1000 / kSeconds / 2;
}
BENCHMARK(BM_StationCpuOnAir)
    ->ArgName("aac")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

/// The 512-frame render of a busy station (two decks, a side-chained liner, two stream
/// subscribers) on the null output's thread in real time, with every core busy at normal
/// priority or idle (`range(0)`), the thread at normal priority or asking for real-time
/// scheduling (`range(1)`): the render's wall time as a share of the block's time (the
/// mean and the longest) and the renders begun more than a block late.
void BM_RenderWithEveryCoreBusy(benchmark::State& state)
{
    static constexpr int kFrames = 512;
    const bool busy = state.range(0) != 0;
    const bool realtime = state.range(1) != 0;
    test::TempStation station;
    registerStationDefaults(UserDefaults::standard());
    audio::NullOutput* output = nullptr;
    PlayoutEngine::Options options;
    options.makeOutput = [&output, realtime](audio::Graph& g, const QString&) {
        auto made = std::make_unique<audio::NullOutput>(
            g, kFrames,
            realtime ? audio::RealtimeScheduling::Ways{}
                     : audio::RealtimeScheduling::Ways{.direct = false, .realtimeKit = false});
        output = made.get();
        return std::unique_ptr<audio::Output>(std::move(made));
    };
    PlayoutEngine engine(std::move(options));
    engine.startTrack(toneTrack(station.path("song.wav"), 600, 440), Transition::cut());
    engine.startTrack(toneTrack(station.path("liner.wav"), 600, 1000), Transition::sidechain(6, false));
    engine.setSidechainSource(PlayoutEngine::SidechainSource::mic, true);
    std::atomic<int64_t> seen = 0;
    std::vector<audio::Tap::Token> tokens(2);
    for (audio::Tap::Token& token : tokens)
        token = engine.addPcmSubscriber([&seen](const audio::Tap::Block& b) { seen += b.frames; });
    if (!output) {
        state.SkipWithError("the engine made no output");
        return;
    }
    std::optional<bench::CpuBurner> burner;
    if (busy)
        burner.emplace();
    constexpr double kSeconds = 8;
    audio::NullOutput::Stats before, after;
    for (auto _ : state) {
        before = output->stats();
        runOnAir(kSeconds);
        after = output->stats();
    }
    burner.reset();
    for (const audio::Tap::Token token : tokens)
        engine.removePcmSubscriber(token);
    const double blockNs = 1e9 * kFrames / engine.outputSampleRate();
    const double renders = double(after.renders - before.renders);
    state.counters["render_share_pct"] =
        renders > 0 ? 100 * double(after.renderNs - before.renderNs) / (renders * blockNs) : 0;
    state.counters["goal_pct"] = 2;
    state.counters["longest_share_pct"] = 100 * double(after.longestRenderNs) / blockNs;
    state.counters["late_blocks"] = double(after.late - before.late);
    state.counters["late_goal"] = 0;
    state.counters["blocks"] = renders;
    state.counters["realtime"] = after.realtime ? 1 : 0;
    state.counters["busy_threads"] = busy ? double(std::thread::hardware_concurrency()) : 0;
}
BENCHMARK(BM_RenderWithEveryCoreBusy)
    ->ArgNames({"busy", "rt"})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({1, 1})
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

} // namespace
