#include "scheduling/SchedulingScreenFixture.h"

#include "scheduling/AutoDJ.h"
#include "scheduling/AutoDJFixture.h"
#include "ui/screens/scheduling/ClockEditorView.h"
#include "ui/screens/scheduling/EventRow.h"
#include "ui/screens/scheduling/EventsView.h"
#include "ui/screens/scheduling/SchedulingRules.h"
#include "ui/screens/scheduling/SlotRow.h"
#include "ui/screens/scheduling/TrackPickButton.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLabel>

#include <functional>

using namespace quorvane;

namespace {

/// Counts the refreshes of a widget that sets its tool tip each time it is refreshed.
class ToolTipCount : public QObject {
public:
    explicit ToolTipCount(QWidget* watched) : QObject(watched) { watched->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::ToolTipChange)
            ++count;
        return false;
    }
};

/// A screen under an import: how often it has refreshed, and whether it shows the library
/// as it is now.
struct Screen {
    std::unique_ptr<QWidget> widget;
    std::function<int()> refreshes;
    std::function<bool()> showsAll;
};

class TracksAddedInOneTurn : public test::SchedulingScreenTest {
public:
    TracksAddedInOneTurn() : dj(*library, *clocks, *events, engine, nowPlaying) {}

    static constexpr int kAdded = 40;

    void addInOneTurn()
    {
        for (int i = 1; i <= kAdded; ++i) {
            AudioAnalyzer::Result info;
            info.title = QStringLiteral("Added %1").arg(++added);
            info.duration = info.cueOut = 180;
            ASSERT_TRUE(library->insertTrack(QStringLiteral("/import/%1.wav").arg(added), info, std::nullopt,
                                             TrackType::music));
        }
        // And the track that was there gets its corrected title, read back with the rest in the
        // same turn: inside the transaction that writes it the library reads at once.
        ASSERT_TRUE(db->transaction([&] {
            const bool corrected = db->exec("UPDATE tracks SET title=? WHERE id=?",
                                            {QStringLiteral("Already Here (%1)").arg(added), first});
            library->reloadTracks();
            return corrected;
        }));
    }

    int libraryTracks() const { return int(library->tracks().size()); }

    Screen clockEditor()
    {
        ClockSlot slot;
        slot.kind = SlotKind::rotation;
        slot.type = TrackType::music;
        slot.untilSeconds = 600;
        clocks->createClock(QStringLiteral("Music"), {slot});
        auto view = std::make_unique<ClockEditorView>(*clocks, *library, 200);
        view->resize(1280, 720);
        showAndWait(*view);
        SlotRow* row = view->slotRows().front();
        auto* count = new ToolTipCount(test::part<TrackPickButton>(*row, "trackPicker"));
        return {std::move(view), [count] { return count->count; },
                [this, row] {
                    return test::part<QLabel>(*row, "trackCount")->text() ==
                           QStringLiteral("%1 tracks").arg(libraryTracks());
                }};
    }

    Screen eventsScreen()
    {
        // The event names the track whose title the turn corrects.
        events->addNewEvent();
        TimedEvent event = events->events().front();
        event.trackID = first;
        events->save(event);
        auto view = std::make_unique<EventsView>(*events, *library, dj);
        view->resize(1280, 560);
        showAndWait(*view);
        EventRow* row = view->rows().front();
        row->build();
        auto* picker = test::part<TrackPickButton>(*row, "trackPicker");
        auto* count = new ToolTipCount(picker);
        return {
            std::move(view), [count] { return count->count; },
            [this, picker] { return picker->toolTip() == SchedulingRules::trackPickLabel(first, *library); }};
    }

    test::FakeEngine engine;
    NowPlayingCenter nowPlaying;
    AutoDJ dj;
    int64_t first = addTrack(QStringLiteral("Already Here"), QString(), 200);
    int added = 0;
};

// An import announces every track it adds, many in one turn of the event loop. Each screen
// that follows the library does its work once when the turn ends, and then shows every track.
// (The On Air library list follows the rows themselves as they come: see its own tests.)
TEST_F(TracksAddedInOneTurn, EachScreenRefreshesOnceAfterTheTurnAndShowsEveryTrack)
{
    const struct {
        const char* name;
        Screen (TracksAddedInOneTurn::*make)();
    } cases[] = {
        {"clock editor", &TracksAddedInOneTurn::clockEditor},
        {"timed events", &TracksAddedInOneTurn::eventsScreen},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Screen screen = (this->*c.make)();
        QCoreApplication::processEvents();
        const int before = screen.refreshes();

        addInOneTurn();
        EXPECT_EQ(screen.refreshes(), before) << "refreshed during the turn";
        EXPECT_FALSE(screen.showsAll()) << "followed the tracks during the turn";
        QCoreApplication::processEvents();
        EXPECT_EQ(screen.refreshes(), before + 1);
        EXPECT_TRUE(screen.showsAll());
        QCoreApplication::processEvents();
        EXPECT_EQ(screen.refreshes(), before + 1) << "refreshed again with nothing new";
    }
}

} // namespace
