// The toolkit's drawing costs: the On Air panels' meters and pulsing lamps repainted at the
// rates their sources publish, and the brushed tile and glow caches on a miss and a hit.
#include "core/StationDefaults.h"
#include "core/UserDefaults.h"
#include "playout/PlayoutEngine.h"
#include "support/TempStation.h"
#include "ui/toolkit/BrushedTile.h"
#include "ui/toolkit/LED.h"
#include "ui/toolkit/PulseClock.h"
#include "ui/toolkit/Rack.h"
#include "ui/toolkit/RackGlow.h"
#include "ui/toolkit/StationMixerView.h"
#include "ui/toolkit/VUMeter.h"
#include "voice/FastMicInput.h"
#include "voice/LiveMic.h"
#include "voice/VoiceFXStore.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QPainterPath>
#include <QVBoxLayout>

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

namespace quorvane {
namespace {

constexpr int kFrameHz = 60;
constexpr int kSeconds = 10;

// Ten seconds of On Air: the station mixer's bus meters at the mixer's 30 Hz, the master
// meter pair at its 20 Hz and three pulsing lamps (AUTO, MIC key, mic button) on the
// shared 30 Hz pulse clock, all painted offscreen as the event loop would. Time runs
// simulated, so the figure is the paint work alone: paint time per second of On Air.
void OnAirPanelsRepaint(benchmark::State& state)
{
    test::TempStation station;
    UserDefaults::resetStandard();
    Rack::reset();
    registerStationDefaults(UserDefaults::standard());
    PlayoutEngine engine(PlayoutEngine::Options::offline());
    VoiceFXStore fx;
    // No microphone: the panels draw its faders all the same.
    LiveMic live(engine, fx, std::make_shared<FastMicInput>(FastMicInput::DeviceFactory{}));
    PulseClock::instance().setDriven(true);

    QWidget window;
    auto* column = new QVBoxLayout(&window);
    auto* mixer = new StationMixerView(engine, live);
    column->addWidget(mixer, 1);
    auto* meters = new QHBoxLayout;
    auto* left = new VUMeter(24);
    auto* right = new VUMeter(24);
    meters->addWidget(left);
    meters->addWidget(right);
    for (int i = 0; i < 3; ++i)
        meters->addWidget(new LED(true, Rack::current().red, 9, true));
    column->addLayout(meters);
    window.resize(1100, 620);
    window.show();
    QApplication::processEvents();

    double paintSeconds = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        qint64 busy = 0;
        for (int frame = 0; frame < kSeconds * kFrameHz; ++frame) {
            const double t = double(frame) / kFrameHz;
            if (frame % 2 == 0) {
                float peaks[kMixerChannelCount];
                for (int c = 0; c < kMixerChannelCount; ++c)
                    peaks[c] = float(0.5 + 0.45 * std::sin(t * 3 + c));
                engine.mixer().publish(peaks, kMixerChannelCount);
                PulseClock::instance().advance(1000 / 30);
            }
            if (frame % 3 == 0) {
                left->setLevel(float(0.6 + 0.35 * std::sin(t * 5)));
                right->setLevel(float(0.6 + 0.35 * std::cos(t * 5)));
            }
            timer.start();
            QApplication::processEvents();
            busy += timer.nsecsElapsed();
        }
        paintSeconds = busy / 1e9;
    }
    PulseClock::instance().setDriven(false);
    state.counters["paint_ms_per_s"] = paintSeconds * 1000 / kSeconds;
    state.counters["core_percent"] = paintSeconds * 100 / kSeconds;
}
BENCHMARK(OnAirPanelsRepaint)->Iterations(1)->Unit(benchmark::kMillisecond);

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
