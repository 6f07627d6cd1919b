// The window's costs on a station of 100,000 tracks: the station's start to its window's
// first painted frame and to a library that is ready, against an empty station; building the
// root view to its first painted frame (the library's load is not counted: it happens before
// the window), and a skin change, which rebuilds everything below the root in the new palette; the SETUP
// tab's opening (its device queries included) and a skin chosen on its appearance panel.
#include "WholeStation.h"
#include "app/MainWindow.h"
#include "core/Database.h"
#include "core/StationDefaults.h"
#include "library/LibraryStore.h"
#include "station/AppState.h"
#include "ui/screens/ContentView.h"
#include "ui/screens/settings/AppearanceSettingsPanel.h"
#include "ui/screens/settings/SkinRow.h"
#include "ui/screens/shell/AppTab.h"
#include "ui/toolkit/Rack.h"

#include <QApplication>
#include <QElapsedTimer>

#include <benchmark/benchmark.h>

#include <memory>

namespace quorvane {
namespace {

constexpr int kTracks = 100'000;

/// Tracks, and categories for them, as the shell's station holds them.
void seedTracks(Database& db, int count)
{
    db.transaction([&] {
        std::vector<int64_t> categories;
        for (int i = 0; i < 60; ++i) {
            const DBValue parent = i < 6 ? DBValue(nullptr) : DBValue(categories[size_t(i % 6)]);
            db.exec("INSERT INTO categories(name, parent_id) VALUES(?, ?)",
                    {QString("Category %1").arg(i), parent});
            categories.push_back(db.lastInsertRowId());
        }
        for (int i = 0; i < count; ++i)
            db.exec("INSERT INTO tracks(path, title, artist, album, duration, cue_in, cue_out, "
                    "category_id, type) VALUES(?, ?, ?, ?, ?, 0.5, ?, ?, 'music')",
                    {QString("/music/%1/%2.mp3").arg(i % 1000).arg(i),
                     QString("Title %1").arg((i * 7919) % count), QString("Artist %1").arg(i % 5000),
                     QString("Album %1").arg(i % 9000), 120.0 + i % 200, 119.0 + i % 200,
                     categories[size_t(i % 60)]});
        return true;
    });
    db.exec("INSERT INTO meta(key, value) VALUES('seeded', '1')");
}

/// A station whose database already holds 100,000 tracks in 60 categories.
struct BigStation : bench::WholeStation {
    BigStation() : WholeStation([](Database& db) { seedTracks(db, kTracks); }) {}
};

// What the program does from its stores' making to the window's first frame (the process's own
// start and Qt's are not counted; about 100 ms here), then on to the library put in place.
void BM_StartUpToFirstFrame(benchmark::State& run)
{
    const int tracks = int(run.range(0));
    bench::WholeStation station([tracks](Database& db) { seedTracks(db, tracks); });
    double ready = 0;
    for (auto _ : run) {
        station.state.reset();
        QCoreApplication::processEvents();
        QElapsedTimer timer;
        timer.start();
        AppState::Options options;
        options.makeOutput = PlayoutEngine::Options::offline().makeOutput;
        options.startEngineTimer = false;
        station.state = std::make_unique<AppState>(std::move(options));
        auto window = std::make_unique<MainWindow>(*station.state);
        window->resize(1360, 840);
        window->show();
        window->grab(); // the first frame, painted offscreen
        run.SetIterationTime(timer.nsecsElapsed() / 1e9);
        LibraryStore& library = MainWindow::stores(*station.state).library;
        while (!library.tracksLoaded())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        ready = timer.nsecsElapsed() / 1e6;
        run.counters["tracks"] = double(library.tracks().size());
        run.PauseTiming();
        window.reset();
        QCoreApplication::processEvents();
        run.ResumeTiming();
    }
    run.counters["goal first frame ms"] = 400;
    run.counters["library ready ms"] = ready;
}
BENCHMARK(BM_StartUpToFirstFrame)
    ->Arg(0)
    ->Arg(kTracks)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

void BM_WindowStart(benchmark::State& run)
{
    BigStation station;
    const StationStores stores = MainWindow::stores(*station.state);
    run.counters["tracks"] = double(stores.library.tracks().size());
    for (auto _ : run) {
        QElapsedTimer timer;
        timer.start();
        auto view = std::make_unique<ContentView>(stores);
        view->resize(1360, 840);
        view->show();
        view->grab(); // the first frame, painted offscreen
        run.SetIterationTime(timer.nsecsElapsed() / 1e9);
        run.PauseTiming();
        view.reset();
        QCoreApplication::processEvents();
        run.ResumeTiming();
    }
}
BENCHMARK(BM_WindowStart)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_SkinChangeRebuild(benchmark::State& run)
{
    BigStation station;
    ContentView view(MainWindow::stores(*station.state));
    view.resize(1360, 840);
    view.show();
    view.grab();
    const StationSkin skins[] = {StationSkin::ember, StationSkin::arctic, StationSkin::neon,
                                 StationSkin::rack};
    int next = 0;
    bool rebuilt = false;
    QObject::connect(&view, &ContentView::rebuilt, &view, [&rebuilt] { rebuilt = true; });
    for (auto _ : run) {
        rebuilt = false;
        QElapsedTimer timer;
        timer.start();
        Rack::setSkin(skins[next++ % 4]);
        while (!rebuilt)
            QCoreApplication::processEvents();
        view.grab(); // the new tree's first frame
        run.SetIterationTime(timer.nsecsElapsed() / 1e9);
    }
}
BENCHMARK(BM_SkinChangeRebuild)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(12);

void BM_SetupTabOpen(benchmark::State& run)
{
    BigStation station;
    ContentView view(MainWindow::stores(*station.state));
    view.resize(1360, 840);
    view.show();
    view.grab();
    for (auto _ : run) {
        QElapsedTimer timer;
        timer.start();
        view.setTab(AppTab::settings);
        QCoreApplication::processEvents(); // the new screen shows in a queued step
        view.grab();
        run.SetIterationTime(timer.nsecsElapsed() / 1e9);
        run.PauseTiming();
        view.setTab(AppTab::onAir);
        QCoreApplication::processEvents();
        run.ResumeTiming();
    }
}
BENCHMARK(BM_SetupTabOpen)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_SkinChosenOnSetup(benchmark::State& run)
{
    BigStation station;
    ContentView view(MainWindow::stores(*station.state));
    view.resize(1360, 840);
    view.show();
    view.setTab(AppTab::settings);
    QCoreApplication::processEvents();
    view.grab();
    bool rebuilt = false;
    QObject::connect(&view, &ContentView::rebuilt, &view, [&rebuilt] { rebuilt = true; });
    int next = 1;
    for (auto _ : run) {
        auto* panel = view.findChild<AppearanceSettingsPanel*>();
        SkinRow* row = panel->rows()[size_t(next++ % kStationSkinCount)];
        rebuilt = false;
        QElapsedTimer timer;
        timer.start();
        row->click();
        while (!rebuilt)
            QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        view.grab();
        run.SetIterationTime(timer.nsecsElapsed() / 1e9);
    }
}
BENCHMARK(BM_SkinChosenOnSetup)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(12);

} // namespace
} // namespace quorvane
