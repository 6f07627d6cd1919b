// The library's work beside the station's 30 Hz tick: an import of a thousand files with
// silence analysis into a station of 100,000 tracks, a re-analysis of a thousand tracks, a
// reload of 100,000 tracks and a watched folder's scan that finds 10,000 new files and imports
// them. Each runs once with the machine as it is and once with every core busy; the longest
// gap between ticks is what a segue on air would have waited. Beside the reload, the longest
// wait of the main thread's calls on the library while the read is out.

#include "AudioFolder.h"
#include "BigLibrary.h"
#include "tickgap/ProbeStation.h"

#include "library/LibraryStore.h"
#include "library/WatchedFolderStore.h"

#include <QElapsedTimer>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>

using namespace quorvane;
using bench::ProbeStation;

namespace {

constexpr int kImportFiles = 1000;
// Half-minute files: the main thread's share of an import is per file, not per second of
// audio, so short files put the most of it beside the tick for the time the run takes.
constexpr int kImportToneSeconds = 28;

void seedHundredThousand(Database& db)
{
    bench::seedBigLibrary(db);
}

void BM_TickDuringImport(benchmark::State& state)
{
    ProbeStation station(seedHundredThousand);
    const QString root = bench::makeAudioFolder(station.path("import"), kImportFiles, kImportToneSeconds);
    LibraryStore& library = station.library();
    for (auto _ : state) {
        bench::probeWorkload(
            state, state.range(0) != 0,
            [&] { library.importer().importFolders({root}, std::nullopt, true, TrackType::music); },
            [&] { return library.importer().importStatus().isEmpty(); });
        if (library.tracks().size() != size_t(bench::kLibraryTracks + kImportFiles))
            state.SkipWithError("not every file was imported");
    }
    state.counters["files"] = kImportFiles;
}
BENCHMARK(BM_TickDuringImport)->Apply(bench::probeRuns);

void BM_TickDuringReanalysis(benchmark::State& state)
{
    ProbeStation station;
    const QString root = bench::makeAudioFolder(station.path("import"), kImportFiles, kImportToneSeconds);
    LibraryStore& library = station.library();
    library.importer().importFolders({root}, std::nullopt, true, TrackType::music);
    if (!bench::runUntil([&] { return library.importer().importStatus().isEmpty(); }))
        state.SkipWithError("the import before the re-analysis did not end");
    for (auto _ : state)
        bench::probeWorkload(
            state, state.range(0) != 0, [&] { library.importer().reanalyzeAll(); },
            [&] { return library.importer().importStatus().isEmpty(); });
    state.counters["tracks"] = double(library.tracks().size());
}
BENCHMARK(BM_TickDuringReanalysis)->Apply(bench::probeRuns);

void BM_TickDuringReload(benchmark::State& state)
{
    ProbeStation station(seedHundredThousand);
    LibraryStore& library = station.library();
    // The station's own first read must be in place first: ending in the probe's idle phase,
    // it would count as the reload's arrival and the reload would not be measured at all.
    if (!bench::runUntil([&] { return library.tracksLoaded(); }))
        state.SkipWithError("the station's first read of its tracks did not end");
    for (auto _ : state) {
        // Done when the tracks the reload read are in place, which the window's views follow.
        bool announced = false;
        const QMetaObject::Connection c =
            QObject::connect(&library, &LibraryStore::tracksReplaced, [&] { announced = true; });
        bench::probeWorkload(
            state, state.range(0) != 0,
            [&] {
                announced = false;
                library.reloadTracks();
            },
            [&] { return announced; });
        QObject::disconnect(c);
    }
    state.counters["tracks"] = double(library.tracks().size());
}
BENCHMARK(BM_TickDuringReload)->Apply(bench::probeRuns);

// What the planner, the Auto DJ and the views ask of the library on the main thread while a
// reload of 100,000 tracks reads the table on its worker (the end of a silence re-scan): a pool,
// a track, the latest plays and the list, every few milliseconds, and a play recorded. Each
// round is timed; the longest that ran while the read was still out is the wait the goal
// bounds.
constexpr double kReaderWaitGoalMs = 20;
constexpr int kReaderRoundMs = 5;

void BM_ReaderWaitDuringReload(benchmark::State& state)
{
    ProbeStation station(seedHundredThousand);
    LibraryStore& library = station.library();
    if (!bench::runUntil([&] { return library.tracksLoaded(); }))
        state.SkipWithError("the station's first read of its tracks did not end");
    const int64_t played = library.tracks().front().id;
    for (auto _ : state) {
        double longest = 0;
        double play = 0;
        int roundsDuringRead = 0;
        QTimer rounds;
        rounds.setTimerType(Qt::PreciseTimer);
        QObject::connect(&rounds, &QTimer::timeout, [&] {
            // The read lands only between rounds, in the event loop, so a round that begins with
            // it out runs with it out.
            if (library.tracksLoaded())
                return;
            QElapsedTimer round;
            round.start();
            benchmark::DoNotOptimize(library.pools().poolView(TrackType::music, std::nullopt).size());
            benchmark::DoNotOptimize(library.find(played));
            benchmark::DoNotOptimize(library.pools().artistLastPlayed().size());
            benchmark::DoNotOptimize(library.tracks().size());
            longest = std::max(longest, double(round.nsecsElapsed()) / 1e6);
            if (roundsDuringRead == 0) {
                // A write while the read is out: its own figure, since its commit costs what
                // the disk takes whether a read is out or not.
                round.restart();
                library.markPlayed(played);
                play = double(round.nsecsElapsed()) / 1e6;
            }
            ++roundsDuringRead;
        });
        bool announced = false;
        const QMetaObject::Connection c =
            QObject::connect(&library, &LibraryStore::tracksReplaced, [&] { announced = true; });
        const double seconds = bench::probeWorkload(
            state, state.range(0) != 0,
            [&] {
                // The pool as the planner left it: the rounds measure waiting, not its first build.
                library.pools().poolView(TrackType::music, std::nullopt);
                // The same play with no read out, beside the one made while it is.
                QElapsedTimer alone;
                alone.start();
                library.markPlayed(played);
                state.counters["play alone ms"] = double(alone.nsecsElapsed()) / 1e6;
                library.reloadTracks();
                rounds.start(kReaderRoundMs);
            },
            [&] { return announced; });
        rounds.stop();
        QObject::disconnect(c);
        state.counters["reader longest wait ms"] = longest;
        state.counters["play during read ms"] = play;
        state.counters["goal reader wait ms"] = kReaderWaitGoalMs;
        state.counters["rounds during read"] = roundsDuringRead;
        state.counters["read ms"] = seconds * 1000;
        // A reload that landed before the first round measured no reader at all.
        if (roundsDuringRead == 0)
            state.SkipWithError("no reader's round overlapped the reload");
    }
    state.counters["tracks"] = double(library.tracks().size());
}
BENCHMARK(BM_ReaderWaitDuringReload)->Apply(bench::probeRuns);

constexpr int kWatchedFiles = 10'000;
constexpr int kWatchedToneSeconds = 8;

void BM_TickDuringWatchedScan(benchmark::State& state)
{
    ProbeStation station(seedHundredThousand);
    // A hundred folders of a hundred new files each, beside the 100,000 tracks the station holds.
    const QString root =
        bench::makeAudioFolder(station.path("watched"), kWatchedFiles, kWatchedToneSeconds, 100);
    LibraryStore& library = station.library();
    WatchedFolderStore& watched = station.state().watchedFolders();
    watched.add(root, std::nullopt, true, TrackType::music);
    for (auto _ : state) {
        // The scan finds the files on a worker, and the import it starts for them measures each.
        bench::probeWorkload(
            state, state.range(0) != 0, [&] { watched.rescanAll(true); },
            [&] { return !watched.scanning() && library.importer().importStatus().isEmpty(); });
        if (library.tracks().size() != size_t(bench::kLibraryTracks + kWatchedFiles))
            state.SkipWithError(qPrintable(watched.status()));
    }
    state.counters["files"] = kWatchedFiles;
}
BENCHMARK(BM_TickDuringWatchedScan)->Apply(bench::probeRuns);

} // namespace
