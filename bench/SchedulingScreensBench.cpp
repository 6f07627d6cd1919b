// The scheduling screens at station scale: the clock editor's refresh after a library change,
// the hour simulation, the track picker, the weekly grid, the schedule import and the timed
// events. Goals: refresh of a 60-slot clock under 50 ms; simulation under 100 ms; a picker
// keystroke under 16 ms at 10,000 tracks and 50 ms at 100,000; grid rebuild under 16 ms and
// repaint under 8 ms; a full import under 200 ms with one notice; 200 event rows under 200 ms
// and one row's refresh under 5 ms. A thousand library announcements in one turn cost one refresh.
#include "core/Clock.h"
#include "core/Database.h"
#include "library/LibraryStore.h"
#include "scheduling/AutoDJ.h"
#include "scheduling/ClockStore.h"
#include "scheduling/PlayoutLink.h"
#include "scheduling/ScheduleTextFormat.h"
#include "scheduling/TimedEventStore.h"
#include "playout/NowPlayingCenter.h"
#include "SilentLink.h"
#include "support/ScriptedPickers.h"
#include "support/TempStation.h"
#include "ui/screens/scheduling/ClockEditorView.h"
#include "ui/screens/scheduling/EventRow.h"
#include "ui/screens/scheduling/EventsView.h"
#include "ui/screens/scheduling/ScheduleGrid.h"
#include "ui/screens/scheduling/ScheduleView.h"
#include "ui/screens/scheduling/SimulationView.h"
#include "ui/screens/scheduling/TrackChoiceList.h"
#include "ui/toolkit/RackTheme.h"

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QScrollArea>
#include <QScrollBar>

#include <benchmark/benchmark.h>

#include <memory>

namespace quorvane {
namespace {

using bench::SilentLink;

/// A station with `tracks` tracks spread over `categories` categories: 50 at the top, each
/// further one under the category a tenth its number, so the tree is a few levels deep.
struct Station {
    Station(int tracks, int categories)
    {
        db->transaction([&] {
            for (int c = 0; c < categories; ++c) {
                const DBValue parent = c < 50 ? DBValue(nullptr) : DBValue(categoryIDs[size_t(c / 10)]);
                db->exec("INSERT INTO categories(name, parent_id) VALUES(?, ?)",
                         {QStringLiteral("Category %1").arg(c), parent});
                categoryIDs.push_back(db->lastInsertRowId());
            }
            for (int t = 0; t < tracks; ++t) {
                db->exec("INSERT INTO tracks(path, title, artist, album, duration, category_id, type) "
                         "VALUES(?, ?, ?, ?, ?, ?, ?)",
                         {QStringLiteral("/music/%1.mp3").arg(t),
                          QStringLiteral("Title %1").arg(t * 7919 % tracks),
                          QStringLiteral("Artist %1").arg(t % 997), QStringLiteral("Album %1").arg(t % 3001),
                          180.0 + t % 120,
                          categoryIDs.empty() ? DBValue(nullptr)
                                              : DBValue(categoryIDs[size_t(t) % categoryIDs.size()]),
                          rawValue(t % 20 == 0 ? TrackType::jingle : TrackType::music)});
            }
            return true;
        });
        library = std::make_unique<LibraryStore>(*db);
        clocks = std::make_unique<ClockStore>(*db);
        events = std::make_unique<TimedEventStore>(*db);
        QObject::connect(clocks.get(), &ClockStore::planChanged, [this] { ++notices; });
    }

    int64_t clockWith(int slots)
    {
        std::vector<ClockSlot> list;
        for (int i = 0; i < slots; ++i) {
            ClockSlot s;
            s.kind = i % 3 == 0 ? SlotKind::rotation : SlotKind::item;
            s.type = i % 2 ? TrackType::music : TrackType::jingle;
            s.categoryID =
                categoryIDs.empty() ? std::nullopt : std::optional<int64_t>(categoryIDs[size_t(i) % 50]);
            s.hardStart = i % 10 == 0 ? std::optional<int>(60 * i % 3600) : std::nullopt;
            s.untilSeconds = 60 * (i + 1);
            list.push_back(s);
        }
        return *clocks->createClock(QStringLiteral("Clock %1").arg(slots), list);
    }

    test::TempStation folder;
    SimulatedClock clock{1797238800}; // a Monday, 10:00 in the machine's zone or near it
    std::unique_ptr<Database> db = std::make_unique<Database>(folder.path("radio.sqlite"));
    std::vector<int64_t> categoryIDs;
    std::unique_ptr<LibraryStore> library;
    std::unique_ptr<ClockStore> clocks;
    std::unique_ptr<TimedEventStore> events;
    int notices = 0;
};

void EditorRefreshAfterTracksChanged(benchmark::State& state)
{
    state.counters["goal ms"] = 50;
    Station s(100000, 5000);
    const int64_t id = s.clockWith(60);
    s.clocks->setWholeWeek(id);
    ClockEditorView view(*s.clocks, *s.library, 220);
    view.resize(1400, 900);
    view.show();
    const int64_t someTrack = s.library->tracks().front().id;
    bool jingle = false;
    for (auto _ : state) {
        // A real change: the library drops its pools, and every row counts its own again.
        jingle = !jingle;
        s.library->setType({someTrack}, jingle ? TrackType::jingle : TrackType::music);
        QApplication::processEvents(); // the rows follow once the turn ends
    }
    state.counters["slots"] = 60;
}
BENCHMARK(EditorRefreshAfterTracksChanged)->Unit(benchmark::kMillisecond);

void EditorRefreshOnly(benchmark::State& state)
{
    state.counters["goal ms"] = 50;
    // The rows' own work: the library's pools stay as they are.
    Station s(100000, 5000);
    s.clocks->setWholeWeek(s.clockWith(60));
    ClockEditorView view(*s.clocks, *s.library, 220);
    view.resize(1400, 900);
    view.show();
    for (auto _ : state) {
        Q_EMIT s.library->tracksChanged();
        QApplication::processEvents();
    }
}
BENCHMARK(EditorRefreshOnly)->Unit(benchmark::kMillisecond);

// An import's slice: a thousand announcements in one turn, then the turn's end. The rows
// count their pools once, not a thousand times.
void EditorFollowsAThousandAnnouncements(benchmark::State& state)
{
    Station s(100000, 5000);
    s.clocks->setWholeWeek(s.clockWith(60));
    ClockEditorView view(*s.clocks, *s.library, 220);
    view.resize(1400, 900);
    view.show();
    for (auto _ : state) {
        for (int i = 0; i < 1000; ++i)
            Q_EMIT s.library->tracksChanged();
        QApplication::processEvents();
    }
}
BENCHMARK(EditorFollowsAThousandAnnouncements)->Unit(benchmark::kMillisecond);

void SimulationSheetOpens(benchmark::State& state)
{
    state.counters["goal ms"] = 100;
    Station s(100000, 50);
    const HourClock clock = *s.clocks->clock(s.clockWith(8));
    for (auto _ : state) {
        SimulationView sheet(clock, *s.library, *s.clocks);
        benchmark::DoNotOptimize(sheet.result().lines.size());
    }
}
BENCHMARK(SimulationSheetOpens)->Unit(benchmark::kMillisecond);

void TrackPickerOpens(benchmark::State& state)
{
    Station s(int(state.range(0)), 0);
    for (auto _ : state) {
        TrackChoiceList list(s.library->tracks(), [](std::optional<int64_t>) {});
        benchmark::DoNotOptimize(list.shown().size());
    }
}
BENCHMARK(TrackPickerOpens)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void TrackPickerKeystroke(benchmark::State& state)
{
    state.counters["goal ms"] = state.range(0) > 10000 ? 50 : 16;
    Station s(int(state.range(0)), 0);
    TrackChoiceList list(s.library->tracks(), [](std::optional<int64_t>) {});
    const QString searches[] = {QStringLiteral("title 1"), QStringLiteral("artist 9")};
    int i = 0;
    for (auto _ : state) {
        Q_EMIT list.searchField()->textEdited(searches[i++ % 2]);
        benchmark::DoNotOptimize(list.shown().size());
    }
}
BENCHMARK(TrackPickerKeystroke)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

struct GridStation {
    GridStation() : s(0, 0)
    {
        for (int c = 0; c < 50; ++c)
            ids.push_back(*s.clocks->createClock(QStringLiteral("Clock number %1").arg(c), {ClockSlot{}}));
        for (int key = 0; key < 168; ++key)
            s.clocks->write(ids[size_t(key) % ids.size()], key / 24, key % 24);
        view = std::make_unique<ScheduleView>(*s.clocks, *s.library, &pickers);
        view->resize(1200, 900);
        view->show();
        QApplication::processEvents();
    }
    Station s;
    std::vector<int64_t> ids;
    test::ScriptedPickers pickers;
    std::unique_ptr<ScheduleView> view;
};

void GridRebuildAfterScheduleChanged(benchmark::State& state)
{
    state.counters["goal ms"] = 16;
    // The store's notice and the grid drawn afresh; the cell's own SQL write is the store's.
    GridStation g;
    for (auto _ : state) {
        Q_EMIT g.s.clocks->scheduleChanged();
        g.view->findChild<ScheduleGrid*>(QStringLiteral("grid"))->repaint();
    }
}
BENCHMARK(GridRebuildAfterScheduleChanged)->Unit(benchmark::kMillisecond);

void GridRepaint(benchmark::State& state)
{
    state.counters["goal ms"] = 8;
    GridStation g;
    for (auto _ : state)
        g.view->findChild<ScheduleGrid*>(QStringLiteral("grid"))->repaint();
}
BENCHMARK(GridRepaint)->Unit(benchmark::kMillisecond);

void ImportFullWeek(benchmark::State& state)
{
    state.counters["goal ms"] = 200;
    GridStation g;
    const QString path = g.s.folder.path("week.txt");
    {
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(ScheduleTextFormat::exportText(g.s.clocks->schedule(), g.s.clocks->clocks()).toUtf8());
    }
    int runs = 0;
    g.s.notices = 0;
    for (auto _ : state) {
        g.pickers.answer({path});
        g.view->importSchedule();
        // The file is read and parsed on a worker and applied on the main thread after it:
        // the import is whole once its summary shows.
        QMessageBox* summary = nullptr;
        while (!(summary = g.view->findChild<QMessageBox*>()))
            QApplication::processEvents(QEventLoop::AllEvents, 5);
        ++runs;
        state.PauseTiming();
        delete summary;
        QApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["notices_per_import"] = double(g.s.notices) / runs;
}
BENCHMARK(ImportFullWeek)->Unit(benchmark::kMillisecond);

struct EventsStation {
    EventsStation() : s(2000, 2000), dj(*s.library, *s.clocks, *s.events, link, nowPlaying)
    {
        // The program's own style and style sheets: what the platform controls cost in it.
        static const bool themed = [] {
            RackTheme::apply(*qApp);
            return true;
        }();
        (void)themed;
        for (int i = 0; i < 200; ++i)
            s.events->addNewEvent();
    }
    Station s;
    SilentLink link;
    NowPlayingCenter nowPlaying;
    AutoDJ dj;
};

void EventsScreenBuilds(benchmark::State& state)
{
    state.counters["goal ms"] = 200;
    EventsStation e;
    for (auto _ : state) {
        auto view = std::make_unique<EventsView>(*e.s.events, *e.s.library, e.dj);
        benchmark::DoNotOptimize(view->rows().size());
        // Taking the screen down (with the events its building posted) is not its building.
        state.PauseTiming();
        QApplication::processEvents();
        view.reset();
        QApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(EventsScreenBuilds)->Unit(benchmark::kMillisecond);

/// The screen built, laid out and drawn for the first time at the PROGRAM tab's size.
std::unique_ptr<EventsView> shownEvents(EventsStation& e)
{
    auto view = std::make_unique<EventsView>(*e.s.events, *e.s.library, e.dj);
    view->resize(1400, 800);
    view->show();
    QApplication::processEvents();
    benchmark::DoNotOptimize(view->grab());
    return view;
}

void EventsScreenShows(benchmark::State& state)
{
    EventsStation e;
    for (auto _ : state) {
        auto view = shownEvents(e);
        state.PauseTiming();
        view.reset();
        QApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(EventsScreenShows)->Unit(benchmark::kMillisecond);

void EventsScreenScrollsAPage(benchmark::State& state)
{
    // One page further down the 200 rows and drawn, from the top to the end and again.
    EventsStation e;
    std::unique_ptr<EventsView> view;
    QScrollBar* bar = nullptr;
    for (auto _ : state) {
        if (!bar || bar->value() >= bar->maximum()) {
            state.PauseTiming();
            view.reset();
            QApplication::processEvents();
            view = shownEvents(e);
            bar = view->findChild<QScrollArea*>()->verticalScrollBar();
            state.ResumeTiming();
        }
        bar->setValue(bar->value() + bar->pageStep());
        QApplication::processEvents();
        benchmark::DoNotOptimize(view->grab());
    }
}
BENCHMARK(EventsScreenScrollsAPage)->Unit(benchmark::kMillisecond);

void EventRowRefresh(benchmark::State& state)
{
    state.counters["goal ms"] = 5;
    EventsStation e;
    EventsView view(*e.s.events, *e.s.library, e.dj);
    view.resize(1400, 800);
    view.show();
    EventRow* row = view.rows().front();
    for (auto _ : state)
        row->refresh();
}
BENCHMARK(EventRowRefresh)->Unit(benchmark::kMicrosecond);

// A thousand announcements in one turn, then the turn's end: the 200 rows refresh once.
void EventsScreenFollowsAThousandAnnouncements(benchmark::State& state)
{
    EventsStation e;
    EventsView view(*e.s.events, *e.s.library, e.dj);
    view.resize(1400, 800);
    view.show();
    QApplication::processEvents();
    for (auto _ : state) {
        for (int i = 0; i < 1000; ++i)
            Q_EMIT e.s.library->tracksChanged();
        QApplication::processEvents();
    }
}
BENCHMARK(EventsScreenFollowsAThousandAnnouncements)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace quorvane
