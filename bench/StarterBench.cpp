// The starter content: the template installer on a station-sized library, and the demo
// audio generator's wall time and output size (one run of the built program on one core).
#include "core/Database.h"
#include "library/LibraryStore.h"
#include "scheduling/ClockStore.h"
#include "starter/TemplateInstaller.h"
#include "support/TempStation.h"

#include <benchmark/benchmark.h>

#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>

#include <memory>

using namespace quorvane;

namespace {

constexpr int kTracks = 100000;

/// A library of 100,000 tracks in a few categories, with no template clocks yet.
struct Station {
    test::TempStation home;
    std::unique_ptr<Database> db;
    std::unique_ptr<LibraryStore> library;
    std::unique_ptr<ClockStore> clocks;

    Station()
    {
        db = std::make_unique<Database>(home.path("radio.sqlite"));
        library = std::make_unique<LibraryStore>(*db);
        std::vector<int64_t> genres;
        for (const char* name : {"Pop", "Rock", "Soul", "Jazz"})
            genres.push_back(*library->ensurePath({"Music", name}, std::nullopt));
        db->transaction([&] {
            for (int i = 0; i < kTracks; ++i)
                db->exec("INSERT INTO tracks(path, title, artist, duration, cue_out, category_id, type) "
                         "VALUES(?, ?, ?, 200, -1, ?, 'music')",
                         {QString("/music/%1.flac").arg(i), QString("Track %1").arg(i),
                          QString("Artist %1").arg(i % 5000), genres[size_t(i) % genres.size()]});
            return true;
        });
        library->reloadTracks();
        clocks = std::make_unique<ClockStore>(*db);
    }
};

Station& station()
{
    static Station s;
    return s;
}

/// Both clocks missing: every call makes both (the categories exist after the first).
void BM_TemplateInstall(benchmark::State& state)
{
    Station& s = station();
    for (auto _ : state) {
        const auto result = TemplateInstaller::install(*s.library, *s.clocks);
        state.PauseTiming();
        if (!result.musicHourID || !result.showHourID)
            state.SkipWithError("a template clock was not stored");
        s.clocks->deleteAllClocks();
        state.ResumeTiming();
    }
    state.counters["tracks"] = kTracks;
}
BENCHMARK(BM_TemplateInstall)->Unit(benchmark::kMillisecond);

/// The whole demo audio made once by the generator, limited to one core.
void BM_DemoGenerator(benchmark::State& state)
{
    test::TempStation home;
    const QString out = home.path("DemoStation");
    for (auto _ : state) {
        QProcess generator;
        generator.start("taskset", {"-c", "0", QStringLiteral(QUORVANE_DEMOGEN), out, "--jobs", "1"});
        if (!generator.waitForFinished(600000) || generator.exitCode() != 0)
            state.SkipWithError("the generator failed");
    }
    qint64 bytes = 0;
    for (QDirIterator it(out, QDir::Files, QDirIterator::Subdirectories); it.hasNext();)
        bytes += QFileInfo(it.next()).size();
    state.counters["MB"] = double(bytes) / 1e6;
}
BENCHMARK(BM_DemoGenerator)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace
