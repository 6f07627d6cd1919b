// The On Air panels' costs on a station of 100,000 tracks: the library browser answering a
// keystroke in its search field (the list worked out again and its visible rows painted),
// choosing a category, and following an import's many announcements in one turn.
#include "BigLibrary.h"
#include "core/StationDefaults.h"
#include "core/UserDefaults.h"
#include "library/LibraryStore.h"
#include "playout/NowPlayingCenter.h"
#include "playout/PlayoutEngine.h"
#include "scheduling/AutoDJ.h"
#include "scheduling/ClockStore.h"
#include "scheduling/PlayoutEngineLink.h"
#include "scheduling/TimedEventStore.h"
#include "ui/screens/onair/LibraryBrowserView.h"
#include "ui/screens/onair/LibraryTrackModel.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTest>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace quorvane {
namespace {

/// The big library with the stores the browser reads, and the browser shown at its On Air
/// size.
struct BrowserStation {
    bench::BigLibrary big;
    std::unique_ptr<LibraryStore> library;
    std::unique_ptr<ClockStore> clocks;
    std::unique_ptr<TimedEventStore> events;
    std::unique_ptr<PlayoutEngine> engine;
    NowPlayingCenter nowPlaying;
    std::unique_ptr<PlayoutEngineLink> link;
    std::unique_ptr<AutoDJ> dj;
    std::unique_ptr<LibraryBrowserView> view;

    BrowserStation()
    {
        UserDefaults::resetStandard();
        registerStationDefaults(UserDefaults::standard());
        library = std::make_unique<LibraryStore>(*big.db);
        clocks = std::make_unique<ClockStore>(*big.db);
        events = std::make_unique<TimedEventStore>(*big.db);
        engine = std::make_unique<PlayoutEngine>(PlayoutEngine::Options::offline());
        link = std::make_unique<PlayoutEngineLink>(*engine);
        dj = std::make_unique<AutoDJ>(*library, *clocks, *events, *link, nowPlaying);
        view = std::make_unique<LibraryBrowserView>(*library, *dj);
        view->resize(668, 300);
        view->show();
        QApplication::processEvents();
        // The keystrokes of an operator, not those of the first moment after the list was built.
        QTest::qWaitFor([this] { return view->model()->textsFolded(); }, 60'000);
    }
    ~BrowserStation()
    {
        view.reset();
        dj.reset();
    }
};

// One keystroke: the operator types "title 4711" a letter at a time, then clears the field
// (the clear is one keystroke too). Each is timed from the key to the painted list.
void BM_LibraryBrowserKeystroke(benchmark::State& state)
{
    BrowserStation s;
    QLineEdit* field = s.view->findChild<QLineEdit*>(QStringLiteral("searchField"));
    const QString typed = QStringLiteral("title 4711");
    int next = 0;
    std::vector<double> times;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        if (next == typed.size()) {
            field->clear();
            next = 0;
        } else {
            QTest::keyClick(field, typed[next].toLatin1());
            ++next;
        }
        s.view->repaint();
        times.push_back(timer.nsecsElapsed() / 1e6);
        state.SetIterationTime(times.back() / 1e3);
    }
    std::sort(times.begin(), times.end());
    state.counters["tracks"] = double(s.library->tracks().size());
    state.counters["rows at end"] = double(s.view->model()->rowCount());
    state.counters["p50 ms"] = times[times.size() / 2];
    state.counters["max ms"] = times.back();
    state.counters["goal ms"] = 50;
}
BENCHMARK(BM_LibraryBrowserKeystroke)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(110);

// Choosing a top-level category (a sixth of the library, with its subcategories) and going
// back to all tracks, each with a search in force.
void BM_LibraryBrowserCategory(benchmark::State& state)
{
    BrowserStation s;
    s.view->findChild<QLineEdit*>(QStringLiteral("searchField"))->setText(QStringLiteral("title 1"));
    bool all = false;
    for (auto _ : state) {
        s.view->model()->setCategory(all ? std::nullopt : std::optional<int64_t>(s.big.categories[0]));
        all = !all;
        s.view->repaint();
    }
}
BENCHMARK(BM_LibraryBrowserCategory)->Unit(benchmark::kMillisecond)->Iterations(20);

// An import's slice: a thousand tracks added in one turn (in one transaction, as the import
// writes them), then the turn's end. The list takes each in its place and is never built again.
void BM_LibraryBrowserFollowsAThousandAnnouncements(benchmark::State& state)
{
    BrowserStation s;
    s.view->findChild<QLineEdit*>(QStringLiteral("searchField"))->setText(QStringLiteral("title 1"));
    int resets = 0;
    QObject::connect(s.view->model(), &QAbstractItemModel::modelReset, [&] { ++resets; });
    int added = 0;
    for (auto _ : state) {
        s.big.db->transaction([&] {
            for (int i = 0; i < 1000; ++i, ++added) {
                AudioAnalyzer::Result info;
                info.title = QStringLiteral("Title %1 added").arg(added * 7919 % 100'000);
                info.artist = QStringLiteral("Artist %1").arg(added % 5000);
                info.duration = info.cueOut = 180;
                s.library->insertTrack(QStringLiteral("/import/%1.mp3").arg(added), info, std::nullopt,
                                       TrackType::music);
            }
            return true;
        });
        QApplication::processEvents();
    }
    state.counters["resets per turn"] = double(resets) / double(state.iterations());
    state.counters["rows at end"] = double(s.view->model()->rowCount());
}
BENCHMARK(BM_LibraryBrowserFollowsAThousandAnnouncements)->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace
} // namespace quorvane
