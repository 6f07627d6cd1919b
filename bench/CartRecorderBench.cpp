// The cart recorder sheet on a whole station, for 1-, 5- and 10-minute takes (48 kHz stereo,
// speech-like bursts with pauses), on the processed take as the sheet shows it: for auto-trim
// (the silence analysis), Audition (the preview trim, then the audition player's start) and
// Save (the trim, then the pad's load and its stored row), the longest single stretch the
// main thread is held from the press until the sheet's worker has answered (the `_ms`
// counters; the station's tick stalls that long), and the time until the answer is in
// (`_done_ms`), and the pad's load of the saved file with its stored row on its own
// (`pad_load_ms`, the part of Save that stays on the main thread). Per minute of take, the three steps that
// run off the main thread: the voice chain, pause tightening and the station-ID production (intro, bed,
// outro).
//
// The bench station has no sound server, so the audition player stops before it opens an
// output.
#include "app/MainWindow.h"
#include "audio/device/OfflineOutput.h"
#include "carts/AudioTrim.h"
#include "carts/CartBank.h"
#include "core/UserDefaults.h"
#include "station/AppState.h"
#include "support/TempStation.h"
#include "support/TestSignals.h"
#include "ui/screens/StationStores.h"
#include "ui/screens/carts/CartRecorderSheet.h"
#include "ui/screens/carts/CartRecorderState.h"
#include "ui/toolkit/Pickers.h"
#include "ui/toolkit/Rack.h"
#include "voice/MicRecorder.h"
#include "voice/StationIDProducer.h"
#include "voice/VoiceFX.h"

#include <QApplication>
#include <QDir>
#include <QThread>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>

namespace quorvane {
namespace {

constexpr int kRate = 48000;
using Clock = std::chrono::steady_clock;

double since(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

struct Stall {
    double longest = 0;
    double total = 0;
};

/// Runs `press`, then turns the event loop until the sheet's worker has answered: the longest
/// stretch the main thread spent in the press or in one turn, and the time until the answer.
template <typename Press> Stall timed(const CartRecorderState& state, Press press)
{
    const auto begin = Clock::now();
    press();
    Stall stall{since(begin), 0};
    while (state.working > 0) {
        const auto turn = Clock::now();
        QCoreApplication::processEvents();
        stall.longest = std::max(stall.longest, since(turn));
        QThread::usleep(200);
    }
    stall.total = since(begin);
    return stall;
}

/// Nothing is ever picked: the bench never opens a chooser.
class NoPickers : public Pickers {
public:
    QStringList audioFiles(bool) override { return {}; }
    QStringList folders(FolderUse) override { return {}; }
    std::optional<QString> folder() override { return std::nullopt; }
    std::optional<QString> file(const QStringList&) override { return std::nullopt; }
    std::optional<QString> saveTextFile(const QString&) override { return std::nullopt; }
};

/// `minutes` of stereo take: 0.5 s of silence, then 4 s of voice-like tone and a 1.5 s pause,
/// over and over.
QString take(const QString& folder, int minutes)
{
    namespace sig = test::signals;
    const test::Samples word = sig::concat(sig::sine(180, 4, kRate, -14), sig::silence(1.5, kRate));
    test::Samples all = sig::silence(0.5, kRate);
    all.reserve(size_t(minutes) * 60 * kRate + word.size());
    while (all.size() < size_t(minutes) * 60 * kRate)
        all.insert(all.end(), word.begin(), word.end());
    all.resize(size_t(minutes) * 60 * kRate);
    const QString path = folder + QStringLiteral("/Take %1 min.wav").arg(minutes);
    if (!test::writeWav(path, {all, all}, kRate))
        std::abort();
    return path;
}

QString element(const QString& folder, const QString& name, double seconds, double frequency)
{
    const QString path = folder + QLatin1Char('/') + name + QStringLiteral(".wav");
    const auto s = test::signals::sine(frequency, seconds, kRate, -12);
    if (!test::writeWav(path, {s, s}, kRate))
        std::abort();
    return path;
}

void BM_CartRecorderTake(benchmark::State& state)
{
    const int minutes = int(state.range(0));
    test::TempStation folder;
    UserDefaults::resetStandard();
    Rack::reset();
    AppState::Options options;
    options.makeOutput = [](audio::Graph& g, const QString&) {
        return std::unique_ptr<audio::Output>(std::make_unique<audio::OfflineOutput>(g));
    };
    options.startEngineTimer = false;
    AppState station(std::move(options));
    const StationStores stores = MainWindow::stores(station);
    NoPickers pickers;
    const QString recordings = MicRecorder::folder();
    QDir().mkpath(recordings);
    const QString raw = take(recordings, minutes);

    StationIDProduction production;
    production.intro = ProductionElement{element(recordings, "Intro", 3, 660), "Intro", 0, -1};
    production.bed = ProductionElement{element(recordings, "Bed", 30, 220), "Bed", 0, -1};
    production.outro = ProductionElement{element(recordings, "Outro", 3, 880), "Outro", 0, -1};

    for (auto _ : state) {
        // The steps off the main thread, each timed on its own.
        auto start = Clock::now();
        const QString voiced =
            VoiceFX::process(raw, CartRecorderState::effective(VoiceFXSettings{}, true, true, true));
        const double voice = since(start);
        start = Clock::now();
        const QString tight = AudioTrim::tightenPauses(voiced, 0.8, 0.4, false);
        const double tighten = since(start);
        start = Clock::now();
        const QString produced = StationIDProducer::produce(tight, production);
        const double produce = since(start);

        // The main thread, through the sheet, on the file it would show.
        CartRecorderSheet sheet(stores, pickers, 7, [] {});
        CartRecorderState& s = sheet.state();
        s.processed = produced;
        s.length = AudioTrim::duration(produced);
        // The new sheet's own layout and polish events go first, so the presses are timed alone.
        QCoreApplication::processEvents();
        const Stall autoTrim = timed(s, [&] { sheet.autoTrim(produced); });
        const Stall audition = timed(s, [&] { sheet.previewTrimmed(produced); });
        const Stall save = timed(s, [&] { sheet.save(); });
        if (stores.carts.cart(7).path.isEmpty())
            std::abort();
        // What of Save's stall is the pad itself: the load of the saved file and its stored row.
        start = Clock::now();
        if (!stores.carts.assign(7, stores.carts.cart(7).path))
            std::abort();
        const double padLoad = since(start);

        state.SetIterationTime(autoTrim.longest + audition.longest + save.longest);
        state.counters["autotrim_ms"] = autoTrim.longest * 1000;
        state.counters["audition_ms"] = audition.longest * 1000;
        state.counters["save_ms"] = save.longest * 1000;
        state.counters["pad_load_ms"] = padLoad * 1000;
        state.counters["autotrim_done_ms"] = autoTrim.total * 1000;
        state.counters["audition_done_ms"] = audition.total * 1000;
        state.counters["save_done_ms"] = save.total * 1000;
        state.counters["voice_s_per_min"] = voice / minutes;
        state.counters["tighten_s_per_min"] = tighten / minutes;
        state.counters["produce_s_per_min"] = produce / minutes;
        state.counters["take_s"] = s.length;
    }
    Rack::reset();
}
BENCHMARK(BM_CartRecorderTake)
    ->Arg(1)
    ->Arg(5)
    ->Arg(10)
    ->ArgNames({"minutes"})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

} // namespace
} // namespace quorvane
