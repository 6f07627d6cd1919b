// The control surface under a busy MIDI controller: 1,000 fader messages a second for 10 s
// through the surface's handler, each moving the master fader (which saves the user
// defaults), while the engine's 30 Hz tick runs on the same main thread and the graph plays
// on the null output. Reports the main-thread time per message and how late each tick ran
// after the one before.

#include "carts/CartBank.h"
#include "control/ControlSurface.h"
#include "core/AppPaths.h"
#include "core/Database.h"
#include "core/StationDefaults.h"
#include "core/UserDefaults.h"
#include "library/LibraryStore.h"
#include "playout/NowPlayingCenter.h"
#include "playout/PlayoutEngine.h"
#include "scheduling/AutoDJ.h"
#include "scheduling/ClockStore.h"
#include "scheduling/PlayoutEngineLink.h"
#include "scheduling/TimedEventStore.h"
#include "support/TempStation.h"
#include "voice/FastMicInput.h"
#include "voice/LiveMic.h"
#include "voice/VoiceFXStore.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

using namespace quorvane;

namespace {

using SteadyClock = std::chrono::steady_clock;

/// The station's stores a control surface drives, on the null output.
struct Station {
    // Declared first, so it exists before the constructor body asks for the database path, and
    // goes last, after the database and every store.
    test::TempStation folder;
    std::unique_ptr<Database> db;
    std::unique_ptr<LibraryStore> library;
    std::unique_ptr<ClockStore> clocks;
    std::unique_ptr<TimedEventStore> events;
    std::unique_ptr<PlayoutEngine> engine;
    NowPlayingCenter nowPlaying;
    std::unique_ptr<PlayoutEngineLink> link;
    std::unique_ptr<AutoDJ> dj;
    std::unique_ptr<CartBank> carts;
    VoiceFXStore fx;
    std::unique_ptr<LiveMic> live;
    std::unique_ptr<ControlSurface> surface;

    Station()
    {
        // The defaults are reset and registered before the engine and the stores are built, so
        // those constructors already find them in place.
        UserDefaults::resetStandard();
        registerStationDefaults(UserDefaults::standard());
        db = std::make_unique<Database>(AppPaths::databasePath());
        library = std::make_unique<LibraryStore>(*db);
        clocks = std::make_unique<ClockStore>(*db);
        events = std::make_unique<TimedEventStore>(*db);
        auto options = PlayoutEngine::Options::nullOutput();
        engine = std::make_unique<PlayoutEngine>(std::move(options));
        link = std::make_unique<PlayoutEngineLink>(*engine);
        // Construction order matters from here on: each object is handed references to ones made
        // above it, so the surface, which takes four of them, comes last.
        dj = std::make_unique<AutoDJ>(*library, *clocks, *events, *link, nowPlaying);
        carts = std::make_unique<CartBank>(*engine, *db);
        live = std::make_unique<LiveMic>(*engine, fx,
                                         std::make_shared<FastMicInput>(FastMicInput::DeviceFactory{}));
        surface = std::make_unique<ControlSurface>(*dj, *engine, *live, *carts, nowPlaying);
    }
    ~Station()
    {
        // Torn down in reverse, users before what they use, with the engine after everything built
        // on it. The database and its stores outlive this body and go with the members.
        surface.reset();
        live.reset();
        carts.reset();
        dj.reset();
        link.reset();
        engine.reset();
        UserDefaults::resetStandard();
    }
};

// Takes the values by copy, so sorting leaves the caller's samples in arrival order.
double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    // With 10,000 values, p = 0.99 picks index 9900. p = 1.0 would give 10,000, one past the end,
    // so the clamp turns it into 9999, the maximum.
    return values[std::min(values.size() - 1, size_t(p * double(values.size())))];
}

void BM_MIDIFaderFlood(benchmark::State& state)
{
    constexpr int kMessagesPerSecond = 1000;
    constexpr int kSeconds = 10;
    constexpr double kTickMs = 1000.0 / PlayoutEngine::kTickHz;
    for (auto _ : state) {
        Station station;
        ControlMap map;
        // Must match the message sent below: status 0xB0 is a control change on the first channel,
        // and its first data byte, 7, is the controller.
        map.midi["fader.master"] = {MIDIBinding::Kind::cc, 0, 7};
        station.surface->setMap(map);
        station.engine->ensureRunning();

        std::vector<double> messageUs;
        std::vector<double> tickLateMs;
        // Room for all 10,000 samples up front, so the vector never reallocates during the run.
        messageUs.reserve(kMessagesPerSecond * kSeconds);
        QElapsedTimer elapsed;
        elapsed.start();

        // The engine's tick, timed against its schedule.
        QTimer tick;
        tick.setTimerType(Qt::PreciseTimer);
        // Cut to whole milliseconds: at 30 Hz, 33.33 becomes 33, so a punctual tick comes slightly
        // early and its negative lateness is clamped to 0 below.
        tick.setInterval(int(kTickMs));
        int ticks = 0;
        double lastTickMs = 0;
        QObject::connect(&tick, &QTimer::timeout, [&] {
            ++ticks;
            const double nowMs = double(elapsed.nsecsElapsed()) / 1e6;
            // Measured from the previous tick, so one delay is not carried into later samples:
            // ticks at 33 ms and 80 ms give 80 - 33 - 33.33, about 13.7 ms late. The first tick is
            // measured from the start of the clock.
            tickLateMs.push_back(std::max(0.0, nowMs - lastTickMs - kTickMs));
            lastTickMs = nowMs;
            station.engine->tick();
        });
        // MIDI arrives in small bursts, as the sequencer's notifier delivers it: each
        // millisecond timer catches up with 1,000 messages a second.
        QTimer feed;
        feed.setTimerType(Qt::PreciseTimer);
        feed.setInterval(1);
        int sent = 0;
        QObject::connect(&feed, &QTimer::timeout, [&] {
            // The backlog comes from the clock, not from counting timeouts: with 40 sent and 45 ms
            // gone, five go out now. If handling falls behind, the run lasts longer than 10 s but
            // still sends every message.
            const int due = int(elapsed.nsecsElapsed() / 1'000'000) * kMessagesPerSecond / 1000;
            for (; sent < due && sent < kMessagesPerSecond * kSeconds; ++sent) {
                const auto t0 = SteadyClock::now();
                // The remainder keeps the value within MIDI's 0 to 127 and makes each message
                // differ from the last, so the fader really moves.
                station.surface->handle(0xB0, 7, quint8(sent % 128));
                messageUs.push_back(
                    std::chrono::duration<double, std::micro>(SteadyClock::now() - t0).count());
            }
            if (sent >= kMessagesPerSecond * kSeconds)
                QCoreApplication::quit();
        });
        tick.start();
        feed.start();
        // Both timers fire from this one loop, so their handlers never overlap and share the
        // counters without locks; a long burst of messages shows up as a late tick.
        QCoreApplication::exec();
        tick.stop();
        feed.stop();

        double total = 0;
        for (double us : messageUs)
            total += us;
        state.counters["messages"] = double(messageUs.size());
        state.counters["us_per_msg_mean"] = messageUs.empty() ? 0 : total / double(messageUs.size());
        state.counters["us_per_msg_p99"] = percentile(messageUs, 0.99);
        state.counters["us_per_msg_max"] = percentile(messageUs, 1.0);
        state.counters["ticks"] = ticks;
        state.counters["tick_late_ms_p99"] = percentile(tickLateMs, 0.99);
        state.counters["tick_late_ms_max"] = percentile(tickLateMs, 1.0);
        // Lateness above one period means a gap of more than two, about 66.7 ms at 30 Hz.
        state.counters["ticks_late_over_1_tick"] = double(
            std::count_if(tickLateMs.begin(), tickLateMs.end(), [&](double ms) { return ms > kTickMs; }));
    }
}
BENCHMARK(BM_MIDIFaderFlood)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace
