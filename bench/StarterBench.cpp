// The starter content: the template installer on a station-sized library, the demo audio
// generator's wall time and output size (one run of the built program on one core), the demo
// station's first-start install and its removal beside a station-sized library.
#include "carts/CartBank.h"
#include "core/AppPaths.h"
#include "core/Database.h"
#include "playout/PlayoutEngine.h"
#include "starter/DemoStation.h"
#include "voice/StationIDProductionStore.h"
#include "library/LibraryStore.h"
#include "scheduling/ClockStore.h"
#include "starter/TemplateInstaller.h"
#include "support/TempStation.h"
#include "LibraryReload.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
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
    std::unique_ptr<PlayoutEngine> engine;
    std::unique_ptr<CartBank> carts;
    std::unique_ptr<StationIDProductionStore> production;
    std::unique_ptr<DemoStation> demo;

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
        bench::reloadTracks(*library);
        clocks = std::make_unique<ClockStore>(*db);
        auto options = PlayoutEngine::Options::offline();
        engine = std::make_unique<PlayoutEngine>(std::move(options));
        carts = std::make_unique<CartBank>(*engine, *db);
        production = std::make_unique<StationIDProductionStore>();
        demo = std::make_unique<DemoStation>(*library, *clocks, *carts, *production);
    }

    /// Turns the event loop until `done`; false after ten minutes.
    template <typename Done> bool waitUntil(Done done)
    {
        QElapsedTimer t;
        t.start();
        while (!done()) {
            if (t.elapsed() > 600000)
                return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
        return true;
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

/// The first start's install on an empty station, with the build's demo audio and real
/// speech: the time to "Demo station ready" and the time until the library has filed every
/// demo file.
void BM_DemoFirstRunInstall(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        test::TempStation home;
        Database db(AppPaths::databasePath());
        LibraryStore library(db);
        ClockStore clocks(db);
        auto options = PlayoutEngine::Options::offline();
        PlayoutEngine engine(std::move(options));
        CartBank carts(engine, db);
        StationIDProductionStore production;
        DemoStation demo(library, clocks, carts, production);
        state.ResumeTiming();
        QElapsedTimer t;
        t.start();
        demo.installIfFirstRun();
        while (demo.busy())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        state.counters["ready_s"] = double(t.elapsed()) / 1000;
        while (!library.importer().importStatus().isEmpty())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        state.counters["imported_s"] = double(t.elapsed()) / 1000;
        if (!demo.isInstalled())
            state.SkipWithError(demo.status().toStdString().c_str());
    }
}
BENCHMARK(BM_DemoFirstRunInstall)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

/// The demo station's removal beside 100,000 of the operator's tracks.
void BM_DemoRemovalBesideALargeLibrary(benchmark::State& state)
{
    Station& s = station();
    for (auto _ : state) {
        state.PauseTiming();
        s.demo->install(false);
        if (!s.waitUntil([&] { return !s.demo->busy() && s.library->importer().importStatus().isEmpty(); }) ||
            !s.demo->isInstalled()) {
            state.SkipWithError("the demo station did not install");
            break;
        }
        state.ResumeTiming();
        s.demo->remove(true);
    }
    state.counters["tracks"] = double(s.library->tracks().size());
}
BENCHMARK(BM_DemoRemovalBesideALargeLibrary)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
