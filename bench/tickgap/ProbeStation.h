#pragma once

#include "CpuBurner.h"
#include "TickProbe.h"
#include "app/MainWindow.h"
#include "core/AppPaths.h"
#include "core/Database.h"
#include "core/UserDefaults.h"
#include "library/LibraryStore.h"
#include "playout/PlayoutEngine.h"
#include "station/AppState.h"
#include "support/TempStation.h"
#include "ui/toolkit/Rack.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <functional>
#include <memory>
#include <optional>

namespace quorvane {
/// The benchmarks' way to the database the stores share (the views never get it).
struct AppStateTestAccess {
    static Database& db(const AppState& state) { return state.db(); }
};
} // namespace quorvane

namespace quorvane::bench {

/// The whole station as the program runs it, without a sound card, for the tick-gap
/// benchmarks: every store built by AppState in a fresh temporary folder on a real SQLite file,
/// the engine on the null output with its own 30 Hz timer running, and the program's window
/// shown (offscreen) on its On Air screen, whose views follow the stores as on air; so whatever
/// the workload and the screens do on the main thread holds up the engine's tick as it would
/// there. `seed` fills the database before the station opens it (seedBigLibrary for 100,000
/// tracks). Automatic watched-folder scans are off; a workload starts its own.
class ProbeStation {
public:
    explicit ProbeStation(const std::function<void(Database&)>& seed = {})
    {
        UserDefaults::resetStandard();
        Rack::reset();
        UserDefaults::standard().setValue("watchScanMinutes", 0);
        const QString database = AppPaths::databasePath();
        QDir().mkpath(QFileInfo(database).absolutePath());
        if (seed) {
            Database db(database);
            seed(db);
        }
        AppState::Options options;
        options.makeOutput = PlayoutEngine::Options::nullOutput().makeOutput;
        options.startEngineTimer = true;
        m_state = std::make_unique<AppState>(std::move(options));
        m_window = std::make_unique<MainWindow>(*m_state);
        m_window->resize(1360, 840);
        m_window->show();
        m_window->grab(); // the first frame, painted offscreen
    }
    ~ProbeStation()
    {
        m_window.reset();
        m_state.reset();
        Rack::reset();
    }
    ProbeStation(const ProbeStation&) = delete;
    ProbeStation& operator=(const ProbeStation&) = delete;

    AppState& state() const { return *m_state; }
    LibraryStore& library() const { return m_state->library(); }
    Database& db() const { return AppStateTestAccess::db(*m_state); }
    /// A path inside the station's temporary home, for the files a workload makes.
    QString path(const QString& relative) const { return m_folder.path(relative); }

private:
    test::TempStation m_folder;
    std::unique_ptr<AppState> m_state;
    std::unique_ptr<MainWindow> m_window;
};

/// Runs the event loop until `done` holds (looked at every few milliseconds) or `limitMs`
/// passed; false when the limit came first.
inline bool runUntil(const std::function<bool()>& done, int limitMs = 30 * 60 * 1000)
{
    if (done())
        return true;
    QEventLoop loop;
    QTimer look;
    look.setTimerType(Qt::PreciseTimer);
    QObject::connect(&look, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    look.start(5);
    QTimer limit;
    limit.setSingleShot(true);
    bool ranOut = false;
    QObject::connect(&limit, &QTimer::timeout, &loop, [&] {
        ranOut = true;
        loop.quit();
    });
    limit.start(limitMs);
    loop.exec();
    return !ranOut;
}

/// One workload beside the tick, with the machine as it is (`busy` clear) or with every core
/// spinning: first the tick alone for two seconds ("idle tick …": what the machine itself does
/// to it), then `start` (which may do all its work at once or set it going) and the event loop
/// until `done` holds and a few ticks more, every gap between ticks recorded ("tick …", beside
/// the 50 ms goal).
/// Sets the iteration's time to the workload's wall time and returns it in seconds.
inline double probeWorkload(benchmark::State& state, bool busy, const std::function<void()>& start,
                            const std::function<bool()>& done)
{
    std::optional<CpuBurner> burner;
    if (busy)
        burner.emplace();
    TickProbe tick;
    const TickProbe::Figures idle = tick.idleFor(2000);
    tick.start();
    QElapsedTimer wall;
    wall.start();
    start();
    const bool finished = runUntil(done);
    const double seconds = double(wall.nsecsElapsed()) / 1e9;
    // A few more ticks, so that the tick held up by the workload's last step comes in too.
    runUntil([] { return false; }, 4 * TickProbe::kIntervalMs);
    tick.stop();
    TickProbe::report(state, tick.figures());
    TickProbe::report(state, idle, "idle tick");
    state.counters["busy cores"] = burner ? double(burner->threads()) : 0;
    state.SetIterationTime(seconds);
    if (!finished)
        state.SkipWithError("the workload did not finish in time");
    return seconds;
}

/// The registration every tick-gap workload shares: once with the machine as it is and once
/// with every core busy, one run each, timed by the workload's wall clock.
inline void probeRuns(benchmark::internal::Benchmark* b)
{
    b->ArgName("busy")->Arg(0)->Arg(1)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
}

} // namespace quorvane::bench
