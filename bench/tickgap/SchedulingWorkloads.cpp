// The tick's gaps while the scheduling works as the product runs it, at 100,000 tracks: a
// week of AUTO with every refill and track start in its own turn of the event loop, the
// clock editor's hour simulation, and the schedule screen's import of a whole week's text.
// Each runs with the machine as it is and again with every core busy.
#include "BigLibrary.h"
#include "scheduling/FakeEngine.h"
#include "tickgap/ProbeStation.h"

#include "core/Clock.h"
#include "library/LibraryStore.h"
#include "playout/NowPlayingCenter.h"
#include "scheduling/AutoDJ.h"
#include "scheduling/ClockPlanner.h"
#include "scheduling/ClockStore.h"
#include "scheduling/ScheduleTextFormat.h"
#include "scheduling/TimedEventStore.h"

#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <memory>
#include <optional>

using namespace quorvane;
using bench::ProbeStation;

namespace {

/// Monday 8 January 2024, 00:00 local: after every play the library remembers.
Date weekStart()
{
    return fromDateTime(QDateTime(QDate(2024, 1, 8), QTime(0, 0)));
}

/// The whole station over the big library, with three clocks of rotations, jingles and hard
/// starts in a week of drive, day and night hours.
struct SchedulingStation {
    std::vector<int64_t> categories;
    ProbeStation probe{[this](Database& db) { categories = bench::seedBigLibrary(db); }};
    LibraryStore& library = probe.library();
    ClockStore& clocks = probe.state().clocks();
    int64_t drive = 0, day = 0, night = 0;

    SchedulingStation()
    {
        auto rotation = [&](size_t category, int until, bool fit) {
            ClockSlot s;
            s.kind = SlotKind::rotation;
            s.type = TrackType::music;
            s.categoryID = categories[category];
            s.untilSeconds = until;
            s.fitBeforeHard = fit;
            return s;
        };
        auto jingle = [](std::optional<int> hardStart = std::nullopt) {
            ClockSlot s;
            s.type = TrackType::jingle;
            s.hardStart = hardStart;
            s.transition = SlotTransition::cut;
            return s;
        };
        drive = *clocks.createClock("Drive", {jingle(0), rotation(6, 900, false), jingle(),
                                              rotation(7, 1790, true), jingle(1800), rotation(8, 2700, false),
                                              jingle(), rotation(9, 3590, true)});
        day = *clocks.createClock("Day", {jingle(0), rotation(10, 1200, false), jingle(),
                                          rotation(11, 2400, false), jingle(), rotation(12, 3600, true)});
        ClockSlot song;
        song.type = TrackType::music;
        song.categoryID = categories[13];
        night = *clocks.createClock("Night", {song, song, jingle()});
        clocks.writeEach(week(0));
    }

    /// Every hour of the week with its clock; `shift` moves the drive hours later.
    std::vector<ClockStore::CellWrite> week(int shift) const
    {
        std::vector<ClockStore::CellWrite> cells;
        for (int d = 0; d < 7; ++d)
            for (int h = 0; h < 24; ++h) {
                const int at = (h + 24 - shift) % 24;
                const bool isDrive = (at >= 6 && at < 10) || (at >= 16 && at < 19);
                const bool isNight = at < 6 || at >= 22;
                cells.push_back({isDrive ? drive : isNight ? night : day, d, h});
            }
        return cells;
    }

    /// The text the schedule screen exports for that week.
    QString weekText(int shift) const
    {
        WeekSchedule schedule;
        for (const ClockStore::CellWrite& c : week(shift))
            schedule[c.day * 24 + c.hour] = *c.clockID;
        return ScheduleTextFormat::exportText(schedule, clocks.clocks());
    }
};

/// An Auto DJ in AUTO over the station's stores, on an engine reduced to its deck on air (a
/// week of real audio would take a week), wired to the plan's changes as the app wires its
/// own. The station's own Auto DJ stays in MANUAL, where a plan change does nothing, and its
/// engine keeps ticking on the null output.
struct OnAir {
    test::FakeEngine engine;
    NowPlayingCenter nowPlaying;
    AutoDJ dj;

    explicit OnAir(SchedulingStation& s)
        : dj(s.library, s.clocks, s.probe.state().events(), engine, nowPlaying)
    {
        QObject::connect(&s.clocks, &ClockStore::planChanged, [this] { dj.rebuildAutoQueue(false); });
        dj.setAuto(true);
    }
};

/// The longest and the whole main-thread time of a workload's own steps.
struct Steps {
    double longestMs = 0;
    double totalMs = 0;
    int count = 0;

    template <typename F> double time(F&& step)
    {
        QElapsedTimer t;
        t.start();
        step();
        const double ms = double(t.nsecsElapsed()) / 1e6;
        longestMs = std::max(longestMs, ms);
        totalMs += ms;
        ++count;
        return ms;
    }

    void report(benchmark::State& state) const
    {
        state.counters["longest step ms"] = longestMs;
        state.counters["steps"] = count;
    }
};

/// Beside the tick: `step` every `everyMs` on the event loop (0: at every turn) until it
/// answers false.
template <typename Step> void probeSteps(benchmark::State& state, int everyMs, Step&& step)
{
    QTimer work;
    bool done = false;
    QObject::connect(&work, &QTimer::timeout, [&] {
        if (!done && !step()) {
            done = true;
            work.stop();
        }
    });
    bench::probeWorkload(
        state, state.range(0) != 0, [&] { work.start(everyMs); }, [&] { return done; });
}

/// AUTO at 100,000 tracks as the Auto DJ plans it on air: refill by refill, never a week at
/// once. The engine's ticks run on a simulated clock at 10 Hz (the Auto DJ refills at most
/// every 2 s, and a start moves by at most a tenth of a second), each turn of the event loop
/// two simulated seconds of them or up to the next start, so every refill and every start (its
/// play recorded, the queue topped up) holds the main thread as long as it does on air.
/// Arguments: every core busy, the hours of AUTO, and the least real time between two starts.
/// Unpaced, a week's three thousand starts come milliseconds apart, and a play's commit can
/// meet the disk still syncing the one before it (on air they are minutes apart); paced, each
/// start finds the disk as on air.
void BM_TickGapAuto(benchmark::State& state)
{
    SchedulingStation s;
    const double hours = double(state.range(1));
    const qint64 paceMs = state.range(2);
    for (auto _ : state) {
        SimulatedClock clock(weekStart() - 600);
        const Date end = weekStart() + hours * 3600.0;
        OnAir air(s);
        Steps steps;
        double startsMs = 0;
        QElapsedTimer sinceStart;
        sinceStart.start();
        probeSteps(state, 0, [&] {
            if (sinceStart.elapsed() < paceMs)
                return true;
            const size_t started = air.engine.starts.size();
            const double ms = steps.time([&] {
                const Date turnEnd = clock.now() + 2.0;
                while (clock.now() < turnEnd && air.engine.starts.size() == started)
                    air.engine.tick(clock, 0.1);
            });
            if (air.engine.starts.size() != started) {
                startsMs += ms;
                sinceStart.restart();
            }
            return clock.now() < end;
        });
        steps.report(state);
        state.counters["items"] = double(air.engine.starts.size());
        state.counters["auto dj ms"] = steps.totalMs;
        state.counters["start turns ms"] = startsMs;
    }
}
BENCHMARK(BM_TickGapAuto)
    ->ArgNames({"busy", "hours", "pace ms"})
    ->Args({0, 168, 0})
    ->Args({1, 168, 0})
    ->Args({0, 12, 300})
    ->Args({1, 12, 300})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

/// The clock editor's "Simulate Hour" and "Run Again", pressed every 100 ms: a new planner
/// and one hour of the drive clock (hard starts, blocks that fit before them) at 100,000
/// tracks.
void BM_TickGapSimulateHour(benchmark::State& state)
{
    SchedulingStation s;
    const HourClock* clock = s.clocks.clock(s.drive);
    for (auto _ : state) {
        Steps steps;
        probeSteps(state, 100, [&] {
            steps.time([&] {
                const ClockPlanner planner(s.library, s.clocks, PlannerSettings{}, 30.0);
                benchmark::DoNotOptimize(planner.simulate(*clock));
            });
            return steps.count < 30;
        });
        steps.report(state);
    }
}
BENCHMARK(BM_TickGapSimulateHour)->Apply(bench::probeRuns);

/// The schedule screen's import of a whole week's text while AUTO is on air, every 300 ms:
/// the text parsed, its 168 cells written in one commit, and the plan's change rebuilding
/// the Auto DJ's queue (two weeks in turn, so every import changes cells).
void BM_TickGapScheduleImport(benchmark::State& state)
{
    SchedulingStation s;
    const QString texts[2] = {s.weekText(2), s.weekText(0)};
    for (auto _ : state) {
        SimulatedClock clock(weekStart() + 8 * 3600.0);
        OnAir air(s);
        Steps steps;
        probeSteps(state, 300, [&] {
            steps.time([&] {
                const ScheduleTextFormat::ParseResult parsed =
                    ScheduleTextFormat::parse(texts[steps.count % 2], s.clocks.clocks());
                std::vector<ClockStore::CellWrite> cells;
                for (const ScheduleTextFormat::Assignment& a : parsed.assignments)
                    cells.push_back({a.clockID, a.day, a.hour});
                const std::vector<bool> stored = s.clocks.writeEach(cells);
                if (std::count(stored.begin(), stored.end(), true) > 0)
                    s.clocks.notifyPlanChanged();
            });
            return steps.count < 20;
        });
        steps.report(state);
        state.counters["queued"] = double(air.dj.queue().size());
    }
}
BENCHMARK(BM_TickGapScheduleImport)->Apply(bench::probeRuns);

} // namespace
