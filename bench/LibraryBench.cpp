// The music library's costs: importing a thousand three-minute tracks against the ffmpeg
// command line measuring the same files one after another; re-analysing files with one worker,
// two, four, eight and one per core; reading 100,000 tracks and the first pool over them; and
// a watched-folder scan of 100,000 files with nothing new.
//
// QUORVANE_BENCH_PEER_FILES sets how many of the thousand files the ffmpeg run measures
// (default 100: it goes through them one at a time, so its files per second do not depend
// on the count, and all thousand take minutes).

#include "AudioFolder.h"
#include "BigLibrary.h"
#include "LibraryReload.h"
#include "TickProbe.h"
#include "core/Database.h"
#include "library/BackgroundWork.h"
#include "library/LibraryStore.h"
#include "support/TempStation.h"
#include "core/UserDefaults.h"
#include "library/WatchedFolderStore.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <QThreadPool>
#include <QEventLoop>

#include <benchmark/benchmark.h>

#include <algorithm>

using namespace quorvane;

namespace {

constexpr int kImportFiles = 1000;

/// Runs the event loop until `signal` of `sender` comes with `done` true.
template <typename Sender, typename Signal>
void waitUntil(const Sender* sender, Signal signal, const std::function<bool()>& done)
{
    QEventLoop loop;
    QObject::connect(sender, signal, &loop, [&] {
        if (done())
            loop.quit();
    });
    if (!done())
        loop.exec();
}

void BM_ImportThousandTracks(benchmark::State& state)
{
    test::TempStation station;
    // Three minutes of tone between a second of silence at each end.
    const QString root = bench::makeAudioFolder(station.path("import"), kImportFiles, 178);
    const auto files = LibraryImporter::collectAudioFiles(root);
    double ours = 0;
    for (auto _ : state) {
        QFile::remove(station.path("radio.sqlite"));
        Database db(station.path("radio.sqlite"));
        LibraryStore library(db);
        // The longest gap of the 30 Hz tick is the longest the import held the main thread;
        // the tick alone first shows what the machine's own load does to it.
        bench::TickProbe tick;
        const bench::TickProbe::Figures idle = tick.idleFor(3000);
        tick.start();
        QElapsedTimer timer;
        timer.start();
        library.importer().importFolders({root}, std::nullopt, true, TrackType::music);
        waitUntil(&library.importer(), &LibraryImporter::importStatusChanged,
                  [&] { return library.importer().importStatus().isEmpty(); });
        ours = timer.nsecsElapsed() / 1e9;
        tick.stop();
        bench::TickProbe::report(state, tick.figures());
        state.counters["idle tick longest ms"] = idle.longest;
        state.SetIterationTime(ours);
        if (library.tracks().size() != size_t(kImportFiles))
            state.SkipWithError("not every file was imported");
    }

    const int peerFiles =
        std::clamp(qEnvironmentVariableIntValue("QUORVANE_BENCH_PEER_FILES"), 0, kImportFiles);
    const int measured = peerFiles > 0 ? peerFiles : 100;
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < measured; ++i) {
        QProcess ffmpeg;
        ffmpeg.start("ffmpeg", {"-v", "error", "-i", files[size_t(i)].path, "-af",
                                "silencedetect=n=-50dB:d=0.02", "-f", "null", "-"});
        ffmpeg.waitForFinished(-1);
    }
    const double peer = timer.nsecsElapsed() / 1e9;
    state.counters["files/s"] = kImportFiles / ours;
    state.counters["ffmpeg files/s"] = measured / peer;
    state.counters["ratio"] = (kImportFiles / ours) / (measured / peer);
}
BENCHMARK(BM_ImportThousandTracks)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

constexpr int kAnalysedFiles = 300;

// The re-analysis of a library's files with as many workers as given (0: one per core, as the
// program runs it), so that files per second can be read against the cores that measure them.
void BM_AnalysisFilesPerSecondByWorkers(benchmark::State& state)
{
    test::TempStation station;
    const QString root = bench::makeAudioFolder(station.path("import"), kAnalysedFiles, 58);
    Database db(station.path("radio.sqlite"));
    LibraryStore library(db);
    library.importer().importFolders({root}, std::nullopt, true, TrackType::music);
    waitUntil(&library.importer(), &LibraryImporter::importStatusChanged,
              [&] { return library.importer().importStatus().isEmpty(); });
    QThreadPool& workers = BackgroundWork::pool();
    const int everyCore = workers.maxThreadCount();
    const int count = state.range(0) > 0 ? int(state.range(0)) : everyCore;
    workers.setMaxThreadCount(count);
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        library.importer().reanalyzeAll();
        waitUntil(&library.importer(), &LibraryImporter::importStatusChanged,
                  [&] { return library.importer().importStatus().isEmpty(); });
        const double seconds = timer.nsecsElapsed() / 1e9;
        state.SetIterationTime(seconds);
        state.counters["files/s"] = kAnalysedFiles / seconds;
    }
    workers.setMaxThreadCount(everyCore);
    state.counters["workers"] = count;
    state.counters["cores"] = QThread::idealThreadCount();
}
BENCHMARK(BM_AnalysisFilesPerSecondByWorkers)
    ->ArgName("workers")
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->Arg(8)
    ->Arg(0)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

void BM_ReloadHundredThousandTracks(benchmark::State& state)
{
    bench::BigLibrary big;
    LibraryStore library(*big.db);
    for (auto _ : state) {
        // Read on a worker: the time until the tracks are in place, waited for.
        bench::reloadTracks(library);
        benchmark::DoNotOptimize(library.tracks().size());
    }
    state.counters["tracks"] = double(library.tracks().size());
    state.counters["goal ms"] = 300;
}
BENCHMARK(BM_ReloadHundredThousandTracks)->Unit(benchmark::kMillisecond);

void BM_FirstPoolOfHundredThousandTracks(benchmark::State& state)
{
    bench::BigLibrary big;
    LibraryStore library(*big.db);
    size_t size = 0;
    for (auto _ : state) {
        state.PauseTiming();
        library.reloadCategories(); // forgets every pool and descendant set
        state.ResumeTiming();
        size = library.pools().pool(TrackType::music, big.categories[0]).size();
    }
    state.counters["pool size"] = double(size);
    state.counters["goal ms"] = 20;
}
BENCHMARK(BM_FirstPoolOfHundredThousandTracks)->Unit(benchmark::kMillisecond);

void BM_WatchedScanOfHundredThousandKnownFiles(benchmark::State& state)
{
    bench::BigLibrary big;
    const QString root = big.station.path("watched");
    big.db->exec("DELETE FROM tracks");
    big.db->transaction([&] {
        for (int d = 0; d < 1000; ++d) {
            const QString folder = QString("%1/Folder %2").arg(root).arg(d);
            QDir().mkpath(folder);
            for (int f = 0; f < bench::kLibraryTracks / 1000; ++f) {
                const QString path = QString("%1/Song %2.mp3").arg(folder).arg(f);
                QFile(path).open(QIODevice::WriteOnly);
                big.db->exec("INSERT INTO tracks(path, title) VALUES(?, ?)", {path, path});
            }
        }
        return true;
    });
    LibraryStore library(*big.db);
    UserDefaults::standard().setValue("watchScanMinutes", 0); // no automatic scans meanwhile
    WatchedFolderStore watched(*big.db, library);
    watched.add(root, std::nullopt, true, TrackType::music);
    for (auto _ : state) {
        watched.rescanAll(true);
        waitUntil(&watched, &WatchedFolderStore::scanningChanged, [&] { return !watched.scanning(); });
        if (watched.status() != "Up to date \u2014 nothing new found.")
            state.SkipWithError(qPrintable(watched.status()));
    }
    state.counters["files"] = double(library.tracks().size());
}
BENCHMARK(BM_WatchedScanOfHundredThousandKnownFiles)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
