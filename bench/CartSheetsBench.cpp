// The cart timers sheet's cost on a station whose 144 pads each have a timer that never
// comes (every 0 minutes, from an edited file), so each row's status searches the whole
// 48 hours ahead: the sheet brought up to date and painted, and one keystroke in a row's
// minutes field (the list saved, the sheet brought up to date, painted). Goal: a redraw
// under 16 ms.
#include "app/MainWindow.h"
#include "audio/device/OfflineOutput.h"
#include "carts/CartBank.h"
#include "carts/CartTimerStore.h"
#include "core/UserDefaults.h"
#include "station/AppState.h"
#include "support/TempStation.h"
#include "support/TestSignals.h"
#include "ui/screens/carts/CartTimerRow.h"
#include "ui/screens/carts/CartTimersSheet.h"
#include "ui/toolkit/Rack.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include <benchmark/benchmark.h>

#include <memory>

namespace quorvane {
namespace {

struct TimedStation {
    test::TempStation folder;
    std::unique_ptr<AppState> state;
    std::unique_ptr<CartTimersSheet> sheet;

    TimedStation()
    {
        UserDefaults::resetStandard();
        Rack::reset();
        AppState::Options options;
        options.makeOutput = [](audio::Graph& g, const QString&) {
            return std::unique_ptr<audio::Output>(std::make_unique<audio::OfflineOutput>(g));
        };
        options.startEngineTimer = false;
        state = std::make_unique<AppState>(std::move(options));
        const QString path = folder.path(QStringLiteral("pad.wav"));
        test::writeWav(path, {test::signals::sine(440, 0.5, 44100)}, 44100);
        std::vector<CartTimer> timers;
        for (int slot = 0; slot < CartBank::kPadCount; ++slot) {
            state->carts().assign(slot, path);
            CartTimer t;
            t.slot = slot;
            t.mode = CartTimer::Mode::every;
            t.interval = 0;
            timers.push_back(t);
        }
        state->cartTimers().setTimers(timers);
        sheet = std::make_unique<CartTimersSheet>(MainWindow::stores(*state), std::nullopt, [] {});
        sheet->show();
        sheet->grab();
    }
    ~TimedStation()
    {
        sheet.reset();
        state.reset();
        Rack::reset();
    }
};

void BM_TimersSheetRedraw(benchmark::State& run)
{
    TimedStation station;
    for (auto _ : run) {
        station.sheet->refresh();
        station.sheet->repaint();
    }
    run.counters["rows"] = double(station.sheet->rows().size());
}
BENCHMARK(BM_TimersSheetRedraw)->Unit(benchmark::kMillisecond)->MinTime(2);

void BM_TimersSheetKeystroke(benchmark::State& run)
{
    TimedStation station;
    QLineEdit* field = station.sheet->rows().front()->findChild<QLineEdit*>(QStringLiteral("minutesField"));
    int minute = 0;
    for (auto _ : run) {
        field->setText(QString::number(++minute % 60));
        station.sheet->repaint();
    }
}
BENCHMARK(BM_TimersSheetKeystroke)->Unit(benchmark::kMillisecond)->MinTime(2);

} // namespace
} // namespace quorvane
