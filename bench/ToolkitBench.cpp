// The toolkit's drawing costs: the real On Air screen's meters and pulsing lamps repainted at
// the rates their sources publish, and the brushed tile and glow caches on a miss and a hit.
#include "app/MainWindow.h"
#include "audio/device/OfflineOutput.h"
#include "core/Clock.h"
#include "core/UserDefaults.h"
#include "playout/PlayoutEngine.h"
#include "station/AppState.h"
#include "support/TempStation.h"
#include "ui/toolkit/BrushedTile.h"
#include "ui/toolkit/PulseClock.h"
#include "ui/toolkit/Rack.h"
#include "ui/toolkit/RackGlow.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPainterPath>

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

namespace quorvane {
namespace {

constexpr int kFrameHz = 60;
constexpr int kSeconds = 10;

// Ten seconds of the real On Air screen in the program's window at its first size (1360 ×
// 840): the mixer's peaks at its 30 Hz move the station mixer's bus meters, the live mixer's
// strip meters and the two transport decks' meters; the master meter (MasterMeterView) at
// its 20 Hz; the lamps pulse on the shared 30 Hz clock; all painted offscreen as the event
// loop would. The station runs on the offline output without its own tick, so only these
// sources move the meters, and time runs simulated: the figure is the paint work alone,
// paint time per second of On Air.
void OnAirScreenRepaint(benchmark::State& state)
{
    test::TempStation station;
    UserDefaults::resetStandard();
    Rack::reset();
    AppState::Options options;
    options.makeOutput = [](audio::Graph& g, const QString&) {
        return std::unique_ptr<audio::Output>(std::make_unique<audio::OfflineOutput>(g));
    };
    options.startEngineTimer = false;
    AppState app(std::move(options));
    SimulatedClock clock(now());
    PulseClock::instance().setDriven(true);
    PlayoutEngine& engine = app.engine();

    MainWindow window(app);
    window.resize(1360, 840);
    window.show();
    QApplication::processEvents();

    double paintSeconds = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        qint64 busy = 0;
        for (int frame = 0; frame < kSeconds * kFrameHz; ++frame) {
            const double t = double(frame) / kFrameHz;
            clock.advance(1.0 / kFrameHz);
            if (frame % 2 == 0) {
                float peaks[kMixerChannelCount];
                for (int c = 0; c < kMixerChannelCount; ++c)
                    peaks[c] = float(0.5 + 0.45 * std::sin(t * 3 + c));
                engine.mixer().publish(peaks, kMixerChannelCount);
                PulseClock::instance().advance(1000 / 30);
            }
            if (frame % 3 == 0)
                engine.master().feed(float(0.6 + 0.35 * std::sin(t * 5)),
                                     float(0.6 + 0.35 * std::cos(t * 5)));
            timer.start();
            QApplication::processEvents();
            busy += timer.nsecsElapsed();
        }
        paintSeconds = busy / 1e9;
    }
    PulseClock::instance().setDriven(false);
    state.SetLabel("the program's On Air screen at 1360 x 840");
    state.counters["paint_ms_per_s"] = paintSeconds * 1000 / kSeconds;
    state.counters["core_percent"] = paintSeconds * 100 / kSeconds;
}
BENCHMARK(OnAirScreenRepaint)->Iterations(1)->Unit(benchmark::kMillisecond);

void BrushedTileMiss(benchmark::State& state)
{
    int n = 0;
    for (auto _ : state) {
        const QImage& tile = BrushedTile::image(QColor::fromRgb(QRgb(0xFF000000u | unsigned(++n))));
        benchmark::DoNotOptimize(tile.constBits());
    }
}
BENCHMARK(BrushedTileMiss)->Unit(benchmark::kMicrosecond);

void BrushedTileHit(benchmark::State& state)
{
    const QColor tint = Rack::current().steel1;
    BrushedTile::image(tint);
    for (auto _ : state)
        benchmark::DoNotOptimize(BrushedTile::image(tint).constBits());
}
BENCHMARK(BrushedTileHit)->Unit(benchmark::kMicrosecond);

QPainterPath lamp()
{
    QPainterPath circle;
    circle.addEllipse(QRectF(0, 0, 9, 9));
    return circle;
}

void GlowMiss(benchmark::State& state)
{
    const QPainterPath circle = lamp();
    int n = 0;
    for (auto _ : state) {
        int margin = 0;
        const QImage& glow =
            RackGlow::image(circle, QColor::fromRgb(QRgb(0xFF000000u | unsigned(++n))), 5, &margin);
        benchmark::DoNotOptimize(glow.constBits());
    }
}
BENCHMARK(GlowMiss)->Unit(benchmark::kMicrosecond);

void GlowHit(benchmark::State& state)
{
    const QPainterPath circle = lamp();
    int margin = 0;
    RackGlow::image(circle, Qt::red, 5, &margin);
    for (auto _ : state)
        benchmark::DoNotOptimize(RackGlow::image(circle, Qt::red, 5, &margin).constBits());
}
BENCHMARK(GlowHit)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace quorvane
