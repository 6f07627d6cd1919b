// The LIBRARY tab at station scale: choosing a category of a three-level tree over 100,000
// tracks (rows, model reset and first paint; goal under 50 ms); what each import status
// change of a 1,000-file import costs the main thread (goal under 1 ms, the table not reset);
// Add to Queue of 1,000 rows (goal under 200 ms); and opening "Move to Category" with 5,000
// categories and the watched-folders menu with 50 folders (goal under 50 ms each).
#include "WholeStation.h"
#include "app/MainWindow.h"
#include "core/Database.h"
#include "library/LibraryStore.h"
#include "library/WatchedFolderStore.h"
#include "scheduling/AutoDJ.h"
#include "support/ScriptedPickers.h"
#include "support/TestSignals.h"
#include "ui/screens/library/LibraryImportBar.h"
#include "ui/screens/library/LibraryTrackPanel.h"
#include "ui/screens/library/LibraryView.h"
#include "ui/screens/library/TrackTableModel.h"
#include "ui/screens/library/WatchedFoldersButton.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QMenu>
#include <QTableView>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

#include <unistd.h>

namespace quorvane {
namespace {

constexpr int kTracks = 100'000;

/// `count` categories: the first `top` at the top, each later one under the category a
/// tenth of its distance past them, so the tree runs three levels deep; then `tracks`
/// tracks dealt over every category in turn.
void seed(Database& db, int tracks, int count, int top)
{
    db.transaction([&] {
        std::vector<int64_t> ids;
        for (int c = 0; c < count; ++c) {
            const DBValue parent = c < top ? DBValue(nullptr) : DBValue(ids[size_t((c - top) / 10)]);
            db.exec("INSERT INTO categories(name, parent_id) VALUES(?, ?)",
                    {QStringLiteral("Category %1").arg(c), parent});
            ids.push_back(db.lastInsertRowId());
        }
        for (int t = 0; t < tracks; ++t)
            db.exec("INSERT INTO tracks(path, title, artist, album, duration, cue_in, cue_out, category_id, "
                    "type) VALUES(?, ?, ?, ?, ?, 0.5, ?, ?, 'music')",
                    {QStringLiteral("/music/%1/%2.mp3").arg(t % 1000).arg(t),
                     QStringLiteral("Title %1").arg((t * 7919) % tracks),
                     QStringLiteral("Artist %1").arg(t % 5000), QStringLiteral("Album %1").arg(t % 9000),
                     120.0 + t % 200, 119.0 + t % 200, ids[size_t(t % count)]});
        return true;
    });
    db.exec("INSERT INTO meta(key, value) VALUES('seeded', '1')");
}

/// The station with the LIBRARY tab shown at its size in a 1360 × 840 window.
struct LibraryScreen {
    bench::WholeStation station;
    StationStores stores = MainWindow::stores(*station.state);
    test::ScriptedPickers pickers;
    std::unique_ptr<LibraryView> view;

    LibraryScreen(int tracks, int categories, int top)
        : station([=](Database& db) { seed(db, tracks, categories, top); })
    {}

    void open()
    {
        view = std::make_unique<LibraryView>(stores, &pickers);
        view->resize(1360, 640);
        view->show();
        view->grab();
    }
    /// The id of "Category <n>".
    int64_t category(int n) const
    {
        const QString name = QStringLiteral("Category %1").arg(n);
        for (const LibraryCategory& c : stores.library.categories())
            if (c.name == name)
                return c.id;
        return -1;
    }
};

double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, size_t(double(values.size()) * p))];
}

// Arg 0: a top-level category with its two levels below (about a sixth of the library);
// 1: "All Tracks"; 2: a third-level category. Between two timed choices a small category is
// shown, untimed, so each choice starts from another one.
void BM_LibraryCategoryChange(benchmark::State& run)
{
    LibraryScreen s(kTracks, 610, 10);
    s.open();
    const std::optional<int64_t> targets[] = {s.category(0), LibraryView::kAllTracks, s.category(300)};
    const std::optional<int64_t> target = targets[run.range(0)];
    const std::optional<int64_t> elsewhere = s.category(600);
    for (auto _ : run) {
        QElapsedTimer timer;
        timer.start();
        s.view->setSelectedNode(target);
        s.view->grab();
        run.SetIterationTime(timer.nsecsElapsed() / 1e9);
        run.PauseTiming();
        s.view->setSelectedNode(elsewhere);
        QCoreApplication::processEvents();
        run.ResumeTiming();
    }
    s.view->setSelectedNode(target);
    run.counters["rows"] = double(s.view->tracks()->model()->rowCount());
    run.counters["goal ms"] = 50;
}
BENCHMARK(BM_LibraryCategoryChange)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);

// A thousand one-second files imported while the table shows all 100,000 tracks: the time
// the screen's own handlers take for each status change, and whether any of them reset the
// table. The import's last step (the new tracks joining the list) resets it once.
void BM_LibraryImportStatusChange(benchmark::State& run)
{
    LibraryScreen s(kTracks, 610, 10);
    const QString source = s.station.folder.path("import/source.wav");
    QDir().mkpath(s.station.folder.path("import"));
    if (!test::writeWav(source, {test::signals::sine(440, 1, 44100, -12)}, 44100)) {
        run.SkipWithError("could not write the source file");
        return;
    }
    QStringList files;
    for (int i = 0; i < 1000; ++i) {
        const QString name =
            s.station.folder.path(QStringLiteral("import/Track %1.wav").arg(i, 4, 10, QChar('0')));
        if (::link(QFile::encodeName(source).constData(), QFile::encodeName(name).constData()) != 0)
            QFile::copy(source, name);
        files << name;
    }

    // Around the screen's handlers: the first connection made before the screen exists, the
    // second after it, so the two enclose its slots in the order Qt calls them.
    QElapsedTimer handler, trackHandler;
    std::vector<double> costs, trackCosts;
    QObject::connect(&s.stores.library.importer(), &LibraryImporter::importStatusChanged,
                     [&] { handler.start(); });
    QObject::connect(&s.stores.library, &LibraryStore::tracksChanged, [&] { trackHandler.start(); });
    s.open();
    QObject::connect(&s.stores.library.importer(), &LibraryImporter::importStatusChanged,
                     [&] { costs.push_back(handler.nsecsElapsed() / 1e6); });
    QObject::connect(&s.stores.library, &LibraryStore::tracksChanged,
                     [&] { trackCosts.push_back(trackHandler.nsecsElapsed() / 1e6); });
    int resetsWhileImporting = 0;
    int resets = 0;
    QElapsedTimer reset;
    double resetTotal = 0;
    QObject::connect(s.view->tracks()->model(), &QAbstractItemModel::modelAboutToBeReset, [&] {
        if (!s.stores.library.importer().importStatus().isEmpty())
            ++resetsWhileImporting;
        ++resets;
        reset.start();
    });
    QObject::connect(s.view->tracks()->model(), &QAbstractItemModel::modelReset,
                     [&] { resetTotal += reset.nsecsElapsed() / 1e6; });

    for (auto _ : run) {
        QElapsedTimer whole;
        whole.start();
        s.stores.library.importer().importFiles(files, std::nullopt, TrackType::music);
        QEventLoop loop;
        QObject::connect(&s.stores.library.importer(), &LibraryImporter::importStatusChanged, &loop, [&] {
            if (s.stores.library.importer().importStatus().isEmpty())
                loop.quit();
        });
        if (!s.stores.library.importer().importStatus().isEmpty())
            loop.exec();
        run.SetIterationTime(whole.nsecsElapsed() / 1e9);
    }
    run.counters["status changes"] = double(costs.size());
    run.counters["handler p50 ms"] = percentile(costs, 0.5);
    run.counters["handler p99 ms"] = percentile(costs, 0.99);
    run.counters["handler max ms"] = percentile(costs, 1.0);
    run.counters["resets while importing"] = resetsWhileImporting;
    // The store announces every track an import adds; the table follows each announcement.
    run.counters["track changes"] = double(trackCosts.size());
    run.counters["track change p50 ms"] = percentile(trackCosts, 0.5);
    run.counters["track change max ms"] = percentile(trackCosts, 1.0);
    double total = 0;
    for (double c : trackCosts)
        total += c;
    run.counters["track changes total s"] = total / 1e3;
    // The table follows those announcements once per turn of the event loop.
    run.counters["resets"] = resets;
    run.counters["resets total s"] = resetTotal / 1e3;
    run.counters["tracks"] = double(s.stores.library.tracks().size());
    run.counters["goal ms"] = 1;
}
BENCHMARK(BM_LibraryImportStatusChange)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(1);

// Add to Queue of 1,000 rows picked from all 100,000 shown, then the queue emptied (untimed).
void BM_LibraryAddThousandToQueue(benchmark::State& run)
{
    LibraryScreen s(kTracks, 610, 10);
    s.open();
    s.view->setSelectedNode(LibraryView::kAllTracks);
    TrackTableModel* model = s.view->tracks()->model();
    QSet<int64_t> ids;
    for (int row = 0; row < model->rowCount() && ids.size() < 1000; row += 97)
        ids.insert(model->trackID(row));
    for (auto _ : run) {
        QElapsedTimer timer;
        timer.start();
        s.view->tracks()->addToQueue(ids);
        s.view->grab();
        run.SetIterationTime(timer.nsecsElapsed() / 1e9);
        run.PauseTiming();
        if (s.stores.dj.queue().size() < 1000)
            run.SkipWithError("not every row was queued");
        s.stores.dj.clearQueue();
        QCoreApplication::processEvents();
        run.ResumeTiming();
    }
    run.counters["goal ms"] = 200;
}
BENCHMARK(BM_LibraryAddThousandToQueue)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

// With 5,000 categories: arg 0, the row menu built and opened; arg 1, the same and then its
// "Move to Category" list opened and painted.
void BM_LibraryMoveToCategoryMenu(benchmark::State& run)
{
    LibraryScreen s(1000, 5000, 50);
    s.open();
    QTableView* table = s.view->tracks()->findChild<QTableView*>(QStringLiteral("trackTable"));
    const QPoint row = table->visualRect(table->model()->index(0, 0)).center();
    const bool openMove = run.range(0) == 1;
    for (auto _ : run) {
        QElapsedTimer timer;
        timer.start();
        std::unique_ptr<QMenu> menu(s.view->tracks()->menuAt(row));
        QMenu* move = nullptr;
        for (QAction* action : menu->actions())
            if (action->menu() && action->text() == "Move to Category")
                move = action->menu();
        menu->popup(table->viewport()->mapToGlobal(row));
        menu->grab();
        if (openMove) {
            move->popup(menu->geometry().topRight());
            move->grab();
        }
        run.SetIterationTime(timer.nsecsElapsed() / 1e9);
        run.counters["entries"] = double(move->actions().size());
        run.PauseTiming();
        move->hide();
        menu->hide();
        menu.reset();
        QCoreApplication::processEvents();
        run.ResumeTiming();
    }
    run.counters["goal ms"] = 50;
}
BENCHMARK(BM_LibraryMoveToCategoryMenu)
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);

// The watched-folders menu with 50 folders (every fifth missing), built as it opens and painted.
void BM_LibraryWatchedFoldersMenu(benchmark::State& run)
{
    LibraryScreen s(1000, 610, 10);
    for (int i = 0; i < 50; ++i) {
        const QString path = s.station.folder.path(QStringLiteral("Music/Folder %1").arg(i));
        if (i % 5)
            QDir().mkpath(path);
        s.stores.watchedFolders.add(path, i % 2 ? std::optional<int64_t>(s.category(i)) : std::nullopt,
                                    i % 3 == 0, TrackType::music);
    }
    s.open();
    WatchedFoldersButton* button = s.view->findChild<WatchedFoldersButton*>();
    for (auto _ : run) {
        QElapsedTimer timer;
        timer.start();
        button->menu()->popup(button->mapToGlobal(QPoint(0, button->height())));
        button->menu()->grab();
        run.SetIterationTime(timer.nsecsElapsed() / 1e9);
        run.counters["entries"] = double(button->menu()->actions().size());
        run.PauseTiming();
        button->menu()->hide();
        QCoreApplication::processEvents();
        run.ResumeTiming();
    }
    run.counters["goal ms"] = 50;
}
BENCHMARK(BM_LibraryWatchedFoldersMenu)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace
} // namespace quorvane
