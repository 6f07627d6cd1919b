// The library's work beside the station's 30 Hz tick: an import of a thousand files with
// silence analysis into a station of 100,000 tracks, a re-analysis of a thousand tracks, a
// reload of 100,000 tracks and a watched folder's scan that finds 10,000 new files and imports
// them. Each runs once with the machine as it is and once with every core busy; the longest
// gap between ticks is what a segue on air would have waited.

#include "AudioFolder.h"
#include "BigLibrary.h"
#include "tickgap/ProbeStation.h"

#include "library/LibraryStore.h"
#include "library/WatchedFolderStore.h"

#include <benchmark/benchmark.h>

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
            [&] { library.importFolders({root}, std::nullopt, true, TrackType::music); },
            [&] { return library.importStatus().isEmpty(); });
        if (library.tracks().size() != size_t(bench::kLibraryTracks + kImportFiles))
            state.SkipWithError("not every file was imported");
    }
    state.counters["files"] = kImportFiles;
}
BENCHMARK(BM_TickDuringImport)->Apply(bench::probeRuns);

} // namespace
