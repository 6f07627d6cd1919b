// The STUDIO and SOUND tabs' costs on a whole station whose output is a null output watched
// for late blocks:
// - a fader dragged by hand for 600 steps at 60 Hz on the SOUND tab (a station EQ band) and
//   on the voice effects panel: each step's time on the main thread, store apply and file
//   save included, the settings files written a second, and the blocks the render thread
//   finished late meanwhile;
// - each screen opened to its first painted frame (the STUDIO tab with its input meter
//   running on a microphone that speaks), and the meters' repaint over 10 s;
// - the production element menu built over 100,000 tracks;
// - a preview's start to its first sound on a private sound server.
#include "BigLibrary.h"
#include "PrivateSoundServer.h"
#include "app/MainWindow.h"
#include "audio/device/Output.h"
#include "audio/device/PulseInput.h"
#include "audio/device/SoundServer.h"
#include "audio/graph/Graph.h"
#include "carts/PreviewPlayer.h"
#include "core/JSONStore.h"
#include "core/StationDefaults.h"
#include "core/UserDefaults.h"
#include "library/LibraryStore.h"
#include "playout/PlayoutEngine.h"
#include "playout/StationFXStore.h"
#include "station/AppState.h"
#include "support/ScriptedPickers.h"
#include "support/TempStation.h"
#include "support/TestSignals.h"
#include "ui/screens/shell/TabScreens.h"
#include "ui/screens/sound/SoundPanel.h"
#include "ui/screens/sound/SoundView.h"
#include "ui/screens/studio/FXPanel.h"
#include "ui/screens/studio/ProductionElementRow.h"
#include "ui/toolkit/Rack.h"
#include "ui/toolkit/VFader.h"
#include "voice/InputMeter.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMenu>
#include <QMouseEvent>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <sys/inotify.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <memory>
#include <thread>
#include <vector>

namespace quorvane {
namespace {

using SteadyClock = std::chrono::steady_clock;

double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, size_t(p * double(values.size() - 1) + 0.5))];
}

/// The null output's pacing (block by block against the steady clock, catching up on what
/// it owes), counting the blocks whose render ended later than a sound card of two blocks'
/// buffer (the station output's default) would have played them.
class WatchedNullOutput final : public audio::Output {
public:
    explicit WatchedNullOutput(audio::Graph& graph)
        : Output(graph), m_buffer(size_t(graph.blockFrames()) * size_t(graph.channels()))
    {}
    ~WatchedNullOutput() override { stop(); }

    bool start(std::string*) override
    {
        if (!m_thread.joinable()) {
            m_quit = false;
            m_thread = std::thread([this] { run(); });
        }
        return true;
    }
    void stop() override
    {
        if (m_thread.joinable()) {
            m_quit = true;
            m_thread.join();
        }
    }
    bool isRunning() const override { return m_thread.joinable(); }

    static inline std::atomic<int64_t> blocks{0};
    static inline std::atomic<int64_t> lateBlocks{0};
    static inline std::atomic<int64_t> worstLateNs{0};
    static void reset()
    {
        blocks = 0;
        lateBlocks = 0;
        worstLateNs = 0;
    }

private:
    void run()
    {
        audio::Graph& g = graph();
        const int block = g.blockFrames();
        const auto origin = SteadyClock::now();
        const double slack = 2.0 * block / g.sampleRate();
        int64_t frames = 0;
        while (!m_quit.load()) {
            g.render(m_buffer.data(), block);
            const auto played =
                origin + std::chrono::duration_cast<SteadyClock::duration>(
                             std::chrono::duration<double>(double(frames) / g.sampleRate() + slack));
            const int64_t late = (SteadyClock::now() - played).count();
            if (late > 0) {
                ++lateBlocks;
                worstLateNs = std::max<int64_t>(worstLateNs.load(), late);
            }
            ++blocks;
            frames += block;
            const auto due = origin + std::chrono::duration_cast<SteadyClock::duration>(
                                          std::chrono::duration<double>(double(frames) / g.sampleRate()));
            if (due > SteadyClock::now())
                std::this_thread::sleep_until(due);
        }
    }

    std::atomic<bool> m_quit{false};
    std::vector<float> m_buffer;
    std::thread m_thread;
};

/// A microphone that speaks all the time: 256-frame blocks of a tone whose level rises and
/// falls twice a second, delivered in real time from a thread of its own.
class SpeakingMic final : public FastMicInput::Device {
public:
    SpeakingMic(double rate, FastMicInput::BlockHandler blocks) : m_rate(rate), m_blocks(std::move(blocks)) {}
    ~SpeakingMic() override { stop(); }
    bool start(std::string*) override
    {
        m_quit = false;
        m_thread = std::thread([this] {
            std::vector<float> block(FastMicInput::kFragmentFrames);
            const auto origin = SteadyClock::now();
            int64_t frames = 0;
            while (!m_quit.load()) {
                for (size_t i = 0; i < block.size(); ++i) {
                    const double t = double(frames + int64_t(i)) / m_rate;
                    block[i] = float(0.5 * (1 + std::sin(2 * M_PI * 2 * t)) * std::sin(2 * M_PI * 220 * t));
                }
                m_blocks(block.data(), int64_t(block.size()));
                frames += int64_t(block.size());
                std::this_thread::sleep_until(origin +
                                              std::chrono::duration_cast<SteadyClock::duration>(
                                                  std::chrono::duration<double>(double(frames) / m_rate)));
            }
        });
        return true;
    }
    void stop() override
    {
        m_quit = true;
        if (m_thread.joinable())
            m_thread.join();
    }

private:
    const double m_rate;
    FastMicInput::BlockHandler m_blocks;
    std::atomic<bool> m_quit{false};
    std::thread m_thread;
};

/// A station in a fresh folder: the watched null output playing all the time (a PCM
/// subscriber keeps it running, as a stream would), and the speaking microphone.
struct Station {
    test::TempStation folder;
    std::unique_ptr<AppState> state;
    std::unique_ptr<StationStores> stores;
    audio::Tap::Token listener;

    Station()
    {
        UserDefaults::resetStandard();
        Rack::reset();
        AppState::Options options;
        options.makeOutput = [](audio::Graph& g, const QString&) {
            return std::unique_ptr<audio::Output>(std::make_unique<WatchedNullOutput>(g));
        };
        options.startEngineTimer = false;
        options.microphone = [](double rate, FastMicInput::BlockHandler blocks, std::string*) {
            return std::unique_ptr<FastMicInput::Device>(
                std::make_unique<SpeakingMic>(rate, std::move(blocks)));
        };
        state = std::make_unique<AppState>(std::move(options));
        stores = std::make_unique<StationStores>(MainWindow::stores(*state));
        listener = state->engine().addPcmSubscriber([](const audio::Tap::Block&) {});
        state->engine().ensureRunning();
    }
    ~Station()
    {
        state->engine().removePcmSubscriber(listener);
        stores.reset();
        state.reset();
        Rack::reset();
    }
};

/// Runs the event loop (waiting for events, not spinning) for `ms`.
void runLoopFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

/// Counts the times a settings file is replaced (a save renames its new copy over it).
class FileWrites {
public:
    explicit FileWrites(const QString& path) : m_name(QFileInfo(path).fileName().toUtf8())
    {
        m_fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        QDir().mkpath(QFileInfo(path).absolutePath());
        inotify_add_watch(m_fd, QFile::encodeName(QFileInfo(path).absolutePath()).constData(),
                          IN_MOVED_TO | IN_CLOSE_WRITE);
    }
    ~FileWrites() { ::close(m_fd); }
    /// The writes since the last call.
    int take()
    {
        alignas(inotify_event) char buffer[16384];
        int count = 0;
        ssize_t n;
        while ((n = ::read(m_fd, buffer, sizeof buffer)) > 0) {
            for (char* p = buffer; p < buffer + n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(p);
                if (event->len && m_name == event->name && (event->mask & (IN_MOVED_TO | IN_CLOSE_WRITE)))
                    ++count;
                p += sizeof(inotify_event) + event->len;
            }
        }
        return count;
    }

private:
    QByteArray m_name;
    int m_fd = -1;
};

/// One drag of `fader` by hand from the bottom of its travel to the top: press, 600 moves
/// at 60 Hz, release. Each move is timed from the event to the main thread being free again.
void dragByHand(benchmark::State& run, VFader& fader, const QString& savedFile)
{
    constexpr int kSteps = 600;
    constexpr double kStepSeconds = 1.0 / 60;
    std::vector<double> handlerMs;
    std::vector<double> stepMs;
    int writes = 0;
    double seconds = 0;
    FileWrites files(savedFile);
    for (auto _ : run) {
        WatchedNullOutput::reset();
        files.take();
        // Pressed on the cap; each move puts the cap at the next of 600 positions from the
        // bottom of the travel to the top, relative to where it was pressed.
        const auto& config = fader.config();
        const qreal pressedAt = FaderTaper::position(config.taper, fader.value(), config.range);
        const QPointF cap = fader.capRect().center();
        const qreal travel = fader.travel();
        auto at = [&](qreal position) { return cap - QPointF(0, (position - pressedAt) * travel); };
        auto send = [&](QEvent::Type type, QPointF point, Qt::MouseButton button, Qt::MouseButtons held) {
            QMouseEvent event(type, point, fader.mapToGlobal(point), button, held, Qt::NoModifier);
            QApplication::sendEvent(&fader, &event);
        };
        send(QEvent::MouseButtonPress, cap, Qt::LeftButton, Qt::LeftButton);
        send(QEvent::MouseMove, at(0), Qt::NoButton, Qt::LeftButton);
        QCoreApplication::processEvents();
        const auto start = SteadyClock::now();
        for (int i = 1; i <= kSteps; ++i) {
            const auto t0 = SteadyClock::now();
            send(QEvent::MouseMove, at(qreal(i) / kSteps), Qt::NoButton, Qt::LeftButton);
            handlerMs.push_back(std::chrono::duration<double, std::milli>(SteadyClock::now() - t0).count());
            QCoreApplication::processEvents(); // the repaint
            stepMs.push_back(std::chrono::duration<double, std::milli>(SteadyClock::now() - t0).count());
            std::this_thread::sleep_until(start + std::chrono::duration_cast<SteadyClock::duration>(
                                                      std::chrono::duration<double>(i * kStepSeconds)));
        }
        send(QEvent::MouseButtonRelease, at(1), Qt::LeftButton, Qt::NoButton);
        // What a coalescing store still owes is written within its delay.
        const auto end = SteadyClock::now();
        runLoopFor(600);
        seconds += std::chrono::duration<double>(end - start).count();
        writes += files.take();
    }
    run.counters["apply_ms_p50"] = percentile(handlerMs, 0.5);
    run.counters["apply_ms_p99"] = percentile(handlerMs, 0.99);
    run.counters["step_ms_p50"] = percentile(stepMs, 0.5);
    run.counters["step_ms_p99"] = percentile(stepMs, 0.99);
    run.counters["step_ms_max"] = percentile(stepMs, 1.0);
    run.counters["writes_per_s"] = writes / seconds;
    run.counters["blocks"] = double(WatchedNullOutput::blocks.load());
    run.counters["late_blocks"] = double(WatchedNullOutput::lateBlocks.load());
    run.counters["worst_late_ms"] = WatchedNullOutput::worstLateNs.load() / 1e6;
}

void BM_SoundTabEQDrag(benchmark::State& run)
{
    Station s;
    std::unique_ptr<QWidget> tab(TabScreens::make(AppTab::sound, *s.stores, nullptr));
    tab->resize(1360, 840);
    tab->show();
    QCoreApplication::processEvents();
    auto* view = qobject_cast<SoundView*>(tab.get());
    StationFXSettings on = s.stores->stationFX.settings();
    on.eqOn = true;
    s.stores->stationFX.setSettings(on);
    VFader* band = view->findChild<SoundPanel*>(QStringLiteral("eqPanel"))->faders()[4];
    dragByHand(run, *band, JSONStore::url(QStringLiteral("stationFX")));
}
BENCHMARK(BM_SoundTabEQDrag)->Unit(benchmark::kSecond)->Iterations(1);

void BM_VoiceFXPanelDrag(benchmark::State& run)
{
    Station s;
    FXPanel panel(s.stores->voiceFX);
    panel.resize(1360, 504);
    panel.show();
    QCoreApplication::processEvents();
    VFader* fader = panel.faders()[0];
    dragByHand(run, *fader, UserDefaults::standard().filePath());
    run.counters["fader_" + fader->config().label.toStdString()] = 1;
}
BENCHMARK(BM_VoiceFXPanelDrag)->Unit(benchmark::kSecond)->Iterations(1);

/// Builds `make()` and times it to its first painted frame.
template <typename Make> void openScreen(benchmark::State& run, Make make)
{
    for (auto _ : run) {
        QElapsedTimer timer;
        timer.start();
        std::unique_ptr<QWidget> screen = make();
        screen->show();
        screen->grab();
        run.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        run.PauseTiming();
        screen.reset();
        QCoreApplication::processEvents();
        run.ResumeTiming();
    }
}

void BM_SoundTabOpen(benchmark::State& run)
{
    Station s;
    openScreen(run, [&] {
        std::unique_ptr<QWidget> tab(TabScreens::make(AppTab::sound, *s.stores, nullptr));
        tab->resize(1360, 840);
        return tab;
    });
}
BENCHMARK(BM_SoundTabOpen)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_VoiceFXPanelOpen(benchmark::State& run)
{
    Station s;
    openScreen(run, [&] {
        auto panel = std::make_unique<FXPanel>(s.stores->voiceFX);
        panel->resize(1360, 504);
        return panel;
    });
}
BENCHMARK(BM_VoiceFXPanelOpen)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

// The STUDIO tab: its panels start the input meter as they show, on a microphone that speaks.
void BM_StudioTabOpen(benchmark::State& run)
{
    Station s;
    openScreen(run, [&] {
        std::unique_ptr<QWidget> tab(TabScreens::make(AppTab::studio, *s.stores, nullptr));
        tab->resize(1360, 840);
        return tab;
    });
    std::unique_ptr<QWidget> tab(TabScreens::make(AppTab::studio, *s.stores, nullptr));
    tab->show();
    run.counters["meter_users"] = s.stores->inputMeter.users();
}
BENCHMARK(BM_StudioTabOpen)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

double mainThreadCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The STUDIO tab shown for 10 s with the input meter moving: the main thread's processor
// time, which is the meter's ticks and both panels' meter repaints (the offscreen platform
// paints into memory as a window would), as a share of one core.
void BM_StudioMetersRepaint(benchmark::State& run)
{
    Station s;
    std::unique_ptr<QWidget> tab(TabScreens::make(AppTab::studio, *s.stores, nullptr));
    tab->resize(1360, 840);
    tab->show();
    tab->grab();
    int changes = 0;
    QObject::connect(&s.stores->inputMeter, &InputMeter::changed, tab.get(), [&] { ++changes; });
    double share = 0;
    for (auto _ : run) {
        const double cpu0 = mainThreadCpuSeconds();
        const auto t0 = SteadyClock::now();
        runLoopFor(10000);
        share =
            (mainThreadCpuSeconds() - cpu0) / std::chrono::duration<double>(SteadyClock::now() - t0).count();
    }
    run.counters["core_percent"] = share * 100;
    run.counters["meter_changes"] = changes;
    run.counters["level_at_end"] = s.stores->inputMeter.level();
}
BENCHMARK(BM_StudioMetersRepaint)->Unit(benchmark::kSecond)->Iterations(1);

// The element menu of a row, filled as it opens, over 100,000 tracks (a tenth of them jingles).
void BM_ElementMenuBuild(benchmark::State& run)
{
    bench::BigLibrary big;
    UserDefaults::resetStandard();
    registerStationDefaults(UserDefaults::standard());
    LibraryStore library(*big.db);
    test::ScriptedPickers pickers;
    const auto kind = ProductionElementRow::Kind(run.range(0));
    std::optional<ProductionElement> value;
    ProductionElementRow row(
        QStringLiteral("INTRO"), kind, library, pickers, nullptr, [&] { return value; },
        [&](const std::optional<ProductionElement>& v) { value = v; });
    for (auto _ : run)
        Q_EMIT row.findChild<QMenu*>(QStringLiteral("elementMenu"))->aboutToShow();
    run.counters["tracks"] = double(library.tracks().size());
    run.counters["items"] = double(row.findChild<QMenu*>(QStringLiteral("elementMenu"))->actions().size());
}
BENCHMARK(BM_ElementMenuBuild)
    ->Arg(int(ProductionElementRow::Kind::stinger))
    ->Arg(int(ProductionElementRow::Kind::bed))
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);

using bench::PrivateSoundServer;

// From play() to the first loud block heard on the default sink's monitor (a 256-frame
// capture, so the figure includes up to 5 ms of the monitor's own delay).
void BM_PreviewToFirstSound(benchmark::State& run)
{
    PrivateSoundServer server;
    if (!server.running) {
        run.SkipWithError("the private sound server did not start");
        return;
    }
    test::TempStation folder;
    const QString tone = folder.path(QStringLiteral("tone.wav"));
    const auto s = test::signals::sine(440, 2, 48000, -6);
    test::writeWav(tone, {s, s}, 48000);
    audio::SoundServer sound;
    std::atomic<int64_t> heardAt{0};
    audio::PulseInput monitor(sound.connection(), "station.monitor", 48000, 2);
    monitor.setBlockHandler([&](float* samples, int64_t frames) {
        for (int64_t i = 0; i < 2 * frames; ++i)
            if (std::abs(samples[i]) > 0.1f) {
                int64_t none = 0;
                heardAt.compare_exchange_strong(none, SteadyClock::now().time_since_epoch().count());
                return;
            }
    });
    std::string error;
    if (!monitor.start(&error)) {
        run.SkipWithError(error.c_str());
        return;
    }
    runLoopFor(2000); // the monitor's own stream under way before anything is timed
    PreviewPlayer box(&sound);
    auto firstSound = [&] {
        box.stop();
        QThread::msleep(300); // the monitor falls silent
        heardAt = 0;
        const auto t0 = SteadyClock::now();
        box.play(tone);
        while (heardAt.load() == 0 && SteadyClock::now() - t0 < std::chrono::seconds(3))
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        return heardAt ? double(heardAt.load() - t0.time_since_epoch().count()) / 1e9 : 3.0;
    };
    // The first preview also opens the process's first stream on the server.
    run.counters["first_ms"] = firstSound() * 1e3;
    std::vector<double> ms;
    for (auto _ : run) {
        const double seconds = firstSound();
        ms.push_back(seconds * 1e3);
        run.SetIterationTime(seconds);
    }
    box.stop();
    run.counters["ms_p50"] = percentile(ms, 0.5);
    run.counters["ms_max"] = percentile(ms, 1.0);
}
BENCHMARK(BM_PreviewToFirstSound)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace
} // namespace quorvane
