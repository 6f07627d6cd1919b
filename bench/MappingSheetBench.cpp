// The keyboard and MIDI mapping sheet: opened from its panel's key to its first painted
// frame, with the default keys and a few MIDI controls bound; and what the open sheet costs
// while a controller sends 1,000 messages a second (a fader swept without pause): the
// process's CPU with the sheet shown, less the same traffic with no sheet.
#include "app/MainWindow.h"
#include "control/ControlSurface.h"
#include "core/UserDefaults.h"
#include "playout/PlayoutEngine.h"
#include "station/AppState.h"
#include "support/TempStation.h"
#include "ui/screens/settings/ControlMappingSheet.h"
#include "ui/screens/settings/ControlSurfacePanel.h"
#include "ui/toolkit/Rack.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLabel>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <memory>

namespace quorvane {
namespace {

constexpr double kSeconds = 5;

/// A fresh station on the offline output, with the default keys and four MIDI controls.
struct MappedStation {
    test::TempStation folder;
    std::unique_ptr<AppState> state;

    MappedStation()
    {
        UserDefaults::resetStandard();
        Rack::reset();
        AppState::Options options;
        options.makeOutput = PlayoutEngine::Options::offline().makeOutput;
        options.startEngineTimer = false;
        state = std::make_unique<AppState>(std::move(options));
        ControlSurface& surface = state->controls();
        surface.loadDefaultKeys();
        const std::tuple<const char*, quint8, quint8> bound[] = {
            {"fader.master", 0xB0, 7}, {"fader.mic", 0xB0, 1}, {"pad.1", 0x99, 36}, {"play", 0x90, 60}};
        for (const auto& [id, status, number] : bound) {
            surface.setLearning(ControlSurface::LearnTarget::midi(id));
            surface.handle(status, number, 100);
        }
    }
    ~MappedStation()
    {
        state.reset();
        Rack::reset();
    }
};

/// Counts the paint events of the widgets it watches.
class PaintCounter : public QObject {
public:
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        paints += event->type() == QEvent::Paint;
        return false;
    }
};

double processCPUSeconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           1e-6 * double(u.ru_utime.tv_usec + u.ru_stime.tv_usec);
}

/// Feeds the master fader's controller 1,000 times a second for kSeconds through the
/// surface's handler (as the sequencer's reader does) and returns the CPU the process used,
/// in percent of one core, and the messages sent.
std::pair<double, int> sweepFader(ControlSurface& surface)
{
    int sent = 0;
    QTimer feed;
    feed.setTimerType(Qt::PreciseTimer);
    feed.setInterval(1);
    QElapsedTimer clock;
    QObject::connect(&feed, &QTimer::timeout, [&] {
        // Catches up when a timer tick came late, so the rate holds.
        const qint64 due = clock.nsecsElapsed() / 1'000'000;
        while (sent < due) {
            surface.handle(0xB0, 7, quint8(sent % 128));
            ++sent;
        }
    });
    const double before = processCPUSeconds();
    clock.start();
    feed.start();
    QEventLoop loop;
    QTimer::singleShot(int(kSeconds * 1000), Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
    feed.stop();
    return {100 * (processCPUSeconds() - before) / (clock.nsecsElapsed() / 1e9), sent};
}

void BM_MappingSheetOpen(benchmark::State& run)
{
    MappedStation station;
    ControlSurfacePanel panel(station.state->controls());
    panel.resize(420, 200);
    panel.show();
    panel.grab();
    for (auto _ : run) {
        QElapsedTimer timer;
        timer.start();
        panel.showMapping();
        panel.mappingSheet()->grab(); // the first frame, painted offscreen
        run.SetIterationTime(timer.nsecsElapsed() / 1e9);
        run.PauseTiming();
        panel.mappingSheet()->finish();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        run.ResumeTiming();
    }
}
BENCHMARK(BM_MappingSheetOpen)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_MappingSheetUnderMIDI(benchmark::State& run)
{
    MappedStation station;
    ControlSurface& surface = station.state->controls();
    ControlSurfacePanel panel(surface);
    panel.resize(420, 200);
    panel.show();
    for (auto _ : run) {
        const auto [without, sentWithout] = sweepFader(surface);
        panel.showMapping();
        QCoreApplication::processEvents();
        PaintCounter counter;
        panel.mappingSheet()->findChild<QLabel*>(QStringLiteral("lastMIDI"))->installEventFilter(&counter);
        const auto [with, sentWith] = sweepFader(surface);
        panel.mappingSheet()->finish();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        run.counters["cpu_percent_no_sheet"] = without;
        run.counters["cpu_percent_sheet"] = with;
        run.counters["sheet_percent"] = with - without;
        run.counters["messages_per_s"] = sentWith / kSeconds;
        run.counters["messages_per_s_no_sheet"] = sentWithout / kSeconds;
        run.counters["last_midi_paints_per_s"] = counter.paints / kSeconds;
    }
}
BENCHMARK(BM_MappingSheetUnderMIDI)->Unit(benchmark::kSecond)->Iterations(1);

} // namespace
} // namespace quorvane
