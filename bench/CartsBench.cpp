// The carts' costs: a pad's trigger to its first sound out of the station graph, the main
// thread's share of a pad press per file kind, a full wall of 144 loaded pads (start-up,
// memory, idle render cost), and the dead-air tools on a 10-minute recording (time and peak
// memory).

#include "carts/AudioTrim.h"
#include "carts/CartBank.h"
#include "core/AppPaths.h"
#include "core/Clock.h"
#include "core/Database.h"
#include "core/StationDefaults.h"
#include "core/UserDefaults.h"
#include "playout/PlayoutEngine.h"
#include "support/TempStation.h"
#include "support/TestSignals.h"

#include <QFile>
#include <QFileInfo>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>

using namespace quorvane;

namespace {

constexpr int kRate = 48000;
using Clock = std::chrono::steady_clock;

std::unique_ptr<PlayoutEngine> offlineEngine()
{
    auto options = PlayoutEngine::Options::offline();
    return std::make_unique<PlayoutEngine>(std::move(options));
}

/// A field of /proc/self/status in kB ("VmRSS", "VmHWM").
double statusKB(const std::string& field)
{
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(field + ":", 0) == 0)
            return std::stod(line.substr(field.size() + 1));
    return 0;
}

/// Starts a new peak of the resident memory from here.
void resetPeak()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

QString toneFile(const QString& path, double seconds)
{
    if (!QFileInfo::exists(path)) {
        const test::Samples s = test::signals::sine(440, seconds, kRate, -12);
        test::writeWav(path, {s, s}, kRate);
    }
    return path;
}

struct Station {
    test::TempStation station;
    SimulatedClock clock{1'000'000};
    std::unique_ptr<PlayoutEngine> engine;
    std::unique_ptr<Database> db;

    Station()
    {
        registerStationDefaults(UserDefaults::standard());
        engine = offlineEngine();
        db = std::make_unique<Database>(AppPaths::databasePath());
        engine->ensureRunning();
    }
};

void BM_TriggerToFirstSound(benchmark::State& state)
{
    Station s;
    CartBank bank(*s.engine, *s.db);
    bank.assign(0, toneFile(s.station.path("jingle.wav"), 5));
    std::vector<std::vector<float>> out;
    for (auto _ : state) {
        bank.stopCart(0);
        s.engine->renderOffline(256);
        const auto start = Clock::now();
        bank.trigger(0);
        int blocks = 0;
        for (bool heard = false; !heard && blocks < 400; ++blocks) {
            out = s.engine->renderOffline(256);
            for (float v : out[0])
                heard |= v != 0;
        }
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        state.SetIterationTime(ms / 1000);
        state.counters["blocks"] = blocks;
    }
}
BENCHMARK(BM_TriggerToFirstSound)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(50);

/// A 30 s pad of each kind, made once from a WAV with ffmpeg in the station folder.
QString padFile(const test::TempStation& station, const QString& extension)
{
    const QString wav = toneFile(station.path("pad-source.wav"), 30);
    if (extension == "wav")
        return wav;
    const QString path = station.path("pad." + extension);
    if (!QFileInfo::exists(path) && !test::convertWithFfmpeg(wav, path))
        return {};
    return path;
}

/// When a press comes, as the pad's file stands then.
enum class Press {
    /// The last playback was stopped a moment ago: its reader has filled its ring and waits.
    afterPlaying,
    /// At once after the last playback was stopped, its reader still reading: the press
    /// waits for the chunk it reads.
    whileReading,
    /// Straight after the file was put on the pad, before the worker could read it ahead:
    /// the press reads it itself.
    rightAfterLoad,
};

/// The main thread's share of a pad press, per file kind: trigger() alone, the graph
/// rendering a little between presses. The mean, the longest and the goal for the longest.
void BM_PadPressMainThread(benchmark::State& state, const char* extension, Press press)
{
    Station s;
    CartBank bank(*s.engine, *s.db);
    const QString file = padFile(s.station, extension);
    if (file.isEmpty()) {
        state.SkipWithError("ffmpeg could not make the file");
        return;
    }
    if (press != Press::rightAfterLoad) {
        bank.assign(0, file);
        // The first press takes what was read ahead; the file then stays on the pad.
        bank.trigger(0);
        bank.stopCart(0);
    }
    double longest = 0;
    for (auto _ : state) {
        if (press == Press::rightAfterLoad)
            bank.assign(0, file);
        const auto start = Clock::now();
        bank.trigger(0);
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        if (!bank.cart(0).isPlaying) {
            state.SkipWithError("the pad did not play");
            return;
        }
        state.SetIterationTime(seconds);
        longest = std::max(longest, seconds * 1000);
        for (int i = 0; i < 40; ++i)
            s.engine->renderOffline(256);
        bank.stopCart(0);
        s.engine->renderOffline(256);
        if (press == Press::afterPlaying)
            std::this_thread::sleep_for(std::chrono::milliseconds(150));
    }
    state.counters["longest_ms"] = longest;
    state.counters["goal_ms"] = 5;
}
// Each file kind pressed after it has played, and an M4A pressed while its reader still reads
// and right after it was loaded.
const bool kPadPressCases = [] {
    struct Case {
        const char* name;
        const char* extension;
        Press press;
        int iterations;
    };
    for (const Case c :
         {Case{"wav", "wav", Press::afterPlaying, 30}, Case{"flac", "flac", Press::afterPlaying, 30},
          Case{"mp3", "mp3", Press::afterPlaying, 30}, Case{"m4a", "m4a", Press::afterPlaying, 30},
          Case{"m4a_while_reading", "m4a", Press::whileReading, 50},
          Case{"m4a_right_after_load", "m4a", Press::rightAfterLoad, 20}})
        benchmark::RegisterBenchmark(("BM_PadPressMainThread/" + std::string(c.name)).c_str(),
                                     BM_PadPressMainThread, c.extension, c.press)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond)
            ->Iterations(c.iterations);
    return true;
}();

/// 144 loaded 30 s pads against an empty bank.
void BM_FullWall(benchmark::State& state)
{
    Station s;
    const QString file = toneFile(s.station.path("pad.wav"), 30);
    for (int slot = 0; slot < CartBank::kPadCount; ++slot)
        s.db->exec("INSERT INTO carts(slot, name, path, color) VALUES(?, ?, ?, 0)",
                   {int64_t(slot), QString("Pad %1").arg(slot + 1), file});
    auto renderCost = [&](int blocks) {
        const auto start = Clock::now();
        for (int i = 0; i < blocks; ++i)
            s.engine->renderOffline(256);
        return std::chrono::duration<double, std::micro>(Clock::now() - start).count() / blocks;
    };
    for (auto _ : state) {
        const double emptyBlock = renderCost(2000);
        const double before = statusKB("VmRSS");
        const auto start = Clock::now();
        auto bank = std::make_unique<CartBank>(*s.engine, *s.db);
        const double startup = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        const double after = statusKB("VmRSS");
        renderCost(200);
        const double fullBlock = renderCost(2000);
        state.SetIterationTime(startup / 1000);
        state.counters["startup_ms"] = startup;
        state.counters["extra_MB"] = (after - before) / 1024;
        state.counters["empty_block_us"] = emptyBlock;
        state.counters["wall_block_us"] = fullBlock;
        state.counters["render_extra_pct"] = 100 * (fullBlock - emptyBlock) / emptyBlock;
        bank.reset();
    }
}
BENCHMARK(BM_FullWall)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

/// Ten minutes of speech-like bursts with a long pause every 30 s.
QString tenMinutes(const test::TempStation& station)
{
    const QString path = station.path("ten.wav");
    test::Samples all;
    for (int i = 0; i < 20; ++i) {
        all = test::signals::concat(all, test::signals::sine(300 + 10 * i, 26, kRate, -12));
        all = test::signals::concat(all, test::signals::silence(4, kRate));
    }
    test::writeWav(path, {all, all}, kRate);
    return path;
}

void BM_DeadAirTools(benchmark::State& state)
{
    test::TempStation station;
    const QString source = tenMinutes(station);
    const bool clean = state.range(0) == 1;
    for (auto _ : state) {
        resetPeak();
        const double base = statusKB("VmRSS");
        const auto start = Clock::now();
        const QString out = clean ? AudioTrim::cleanDeadAir(source, "Bench")
                                  : AudioTrim::tightenPauses(source, 0.8, 0.4, false);
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        state.SetIterationTime(seconds);
        state.counters["peak_extra_MB"] = (statusKB("VmHWM") - base) / 1024;
        state.counters["out_s"] = AudioTrim::duration(out);
    }
}
BENCHMARK(BM_DeadAirTools)
    ->Arg(0)
    ->Arg(1)
    ->ArgNames({"clean"})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

} // namespace
