// The STREAM tab at its largest: opened with 20 servers (goal under 200 ms); what the server
// list's repaints cost while five lamps pulse (goal under 1 % of one core); and a keystroke in
// the now-playing text format with the export's web server on (goal under 20 ms, the listener
// kept while its port and folder stay).
#include "WholeStation.h"
#include "app/MainWindow.h"
#include "streaming/StreamingHub.h"
#include "ui/screens/streaming/ExportSection.h"
#include "ui/screens/streaming/StreamingView.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QListWidget>
#include <QTcpServer>
#include <QTest>

#include <benchmark/benchmark.h>

#include <memory>

#include <time.h>

namespace quorvane {
namespace {

/// A station with 20 stream servers of every kind, none connected.
struct StreamScreen {
    bench::WholeStation station;
    StationStores stores = MainWindow::stores(*station.state);
    std::unique_ptr<StreamingView> view;

    StreamScreen()
    {
        StreamingHub& hub = stores.streaming;
        for (int i = 0; i < 20; ++i)
            hub.addServer();
        StreamingConfig config = hub.config();
        for (size_t i = 0; i < config.servers.size(); ++i) {
            config.servers[i].name = QStringLiteral("Server %1").arg(i + 1);
            config.servers[i].kind = kAllServerKinds[i % std::size(kAllServerKinds)];
        }
        hub.setConfig(config);
    }

    void open()
    {
        view = std::make_unique<StreamingView>(stores);
        view->resize(1360, 640);
        view->show();
        view->grab();
    }
};

double threadSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

void BM_StreamTabOpen(benchmark::State& run)
{
    StreamScreen s;
    for (auto _ : run) {
        QElapsedTimer timer;
        timer.start();
        s.open();
        run.SetIterationTime(timer.nsecsElapsed() / 1e9);
        run.PauseTiming();
        s.view.reset();
        QCoreApplication::processEvents();
        run.ResumeTiming();
    }
    run.counters["servers"] = double(s.stores.streaming.config().servers.size());
    run.counters["goal ms"] = 200;
}
BENCHMARK(BM_StreamTabOpen)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

// The main thread's processor time over five seconds of the shown screen, as a share of one
// core. Arg 5: five servers retry a port they can never use, so their lamps pulse; arg 0: no
// lamp pulses, for comparison.
void BM_StreamListPulsingLamps(benchmark::State& run)
{
    StreamScreen s;
    StreamingHub& hub = s.stores.streaming;
    StreamingConfig config = hub.config();
    const int pulsing = int(run.range(0));
    for (int i = 0; i < pulsing; ++i) {
        config.servers[size_t(i)].kind = ServerKind::icecast;
        config.servers[size_t(i)].port = 70000;
    }
    hub.setConfig(config);
    for (int i = 0; i < pulsing; ++i)
        hub.connect(config.servers[size_t(i)].id);
    s.open();
    QTest::qWait(500);
    for (auto _ : run) {
        const double cpu = threadSeconds();
        QElapsedTimer wall;
        wall.start();
        QTest::qWait(5000);
        run.SetIterationTime(wall.nsecsElapsed() / 1e9);
        run.counters["main thread % of a core"] = 100 * (threadSeconds() - cpu) / (wall.nsecsElapsed() / 1e9);
        run.counters["list repaints on"] = s.view->isPulsing() ? 1 : 0;
    }
    for (int i = 0; i < pulsing; ++i)
        hub.disconnect(config.servers[size_t(i)].id);
    run.counters["goal %"] = 1;
}
BENCHMARK(BM_StreamListPulsingLamps)
    ->Arg(0)
    ->Arg(5)
    ->UseManualTime()
    ->Unit(benchmark::kSecond)
    ->Iterations(1);

// One keystroke in the text format field, from the key to the painted screen, with the
// export on and its folder served over HTTP: the settings saved, the four files written
// again and the listener left as it was.
void BM_StreamTemplateKeystroke(benchmark::State& run)
{
    StreamScreen s;
    StreamingHub& hub = s.stores.streaming;
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    StreamingConfig config = hub.config();
    config.exportSettings.enabled = true;
    config.exportSettings.serveHTTP = true;
    config.exportSettings.httpPort = port;
    config.exportSettings.folderPath = s.station.folder.path("Now Playing");
    hub.setConfig(config);
    if (!hub.exporter().server().isListening()) {
        run.SkipWithError("the export's web server did not start");
        return;
    }
    s.open();
    QLineEdit* field = s.view->findChild<QLineEdit*>(QStringLiteral("templateField"));
    field->setFocus();
    const QString typed = QStringLiteral(" on air at %time%");
    int next = 0;
    for (auto _ : run) {
        QElapsedTimer timer;
        timer.start();
        if (next == typed.size()) {
            field->selectAll();
            QTest::keyClick(field, Qt::Key_Backspace);
            next = 0;
        } else {
            QTest::keyClick(field, typed[next++].toLatin1());
        }
        s.view->repaint();
        run.SetIterationTime(timer.nsecsElapsed() / 1e9);
    }
    run.counters["listener kept"] = hub.exporter().server().port() == port ? 1 : 0;
    run.counters["goal ms"] = 20;
}
BENCHMARK(BM_StreamTemplateKeystroke)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(54);

} // namespace
} // namespace quorvane
