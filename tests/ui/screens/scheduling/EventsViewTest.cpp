/*
 * Drives the events screen through its real widgets and checks what reaches the event store, the
 * row texts and the lamps. Typically a test puts events into the store, opens an EventsView over
 * it, finds a row by event id and operates its controls by object name, then reads the store
 * again. Edits travel from control to row to store, while texts and lamps are read back from the
 * row. The store, library and clock come from the base fixture, so a test can change them behind
 * the view's back and see how it follows.
 */
#include "scheduling/SchedulingScreenFixture.h"

#include "Screenshots.h"
#include "scheduling/AutoDJ.h"
#include "scheduling/AutoDJFixture.h"
#include "ui/toolkit/CommitLineEdit.h"
#include "ui/screens/scheduling/EventRow.h"
#include "ui/screens/scheduling/EventsView.h"
#include "ui/screens/scheduling/SchedulingRules.h"
#include "ui/toolkit/TimeOfDayField.h"
#include "ui/screens/scheduling/TrackPickButton.h"
#include "ui/toolkit/LED.h"
#include "ui/toolkit/Rack.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QTest>

using namespace quorvane;

namespace {

class EventsViewTest : public test::SchedulingScreenTest {
protected:
    EventsViewTest() : dj(*library, *clocks, *events, engine, nowPlaying) {}

    std::unique_ptr<EventsView> makeView()
    {
        // The view works on the fixture's own store, library and dj, so the returned view has to
        // be gone before the fixture is. As a local of the test body it is.
        auto view = std::make_unique<EventsView>(*events, *library, dj);
        view->resize(1280, 560);
        showAndWait(*view);
        return view;
    }
    /// Stores an event as the store would hold it and returns its id.
    int64_t addEvent(TimedEvent event)
    {
        // The store hands out the id, so a fresh default event is added first and then overwritten
        // by save() under that id. An id already in the argument is ignored: it is reset to 0 so
        // that the loop below can look for the maximum.
        events->addNewEvent();
        event.id = 0;
        // The event just added is taken to be the one with the highest id. With ids 1, 2 and a new
        // 3 the loop ends on 3, wherever the store sorted it.
        for (const TimedEvent& e : events->events())
            event.id = std::max(event.id, e.id);
        events->save(event);
        return event.id;
    }
    const TimedEvent& stored(int64_t id)
    {
        for (const TimedEvent& e : events->events())
            if (e.id == id)
                return e;
        // A missing id fails the test but still needs something to return a reference to, hence
        // the static empty event. Callers ask again after each edit instead of holding on to the
        // reference.
        static const TimedEvent none;
        ADD_FAILURE() << "no event " << id;
        return none;
    }
    EventRow* rowOf(EventsView& view, int64_t id)
    {
        for (EventRow* row : view.rows())
            if (row->eventID() == id)
                return row;
        // Callers pass the result straight on to control(), which dereferences it, so an id
        // without a row ends in a null pointer there.
        return nullptr;
    }
    /// A row's control; a row builds its controls only when first shown, so asking builds it.
    template <typename T> static T* control(EventRow* row, const char* name)
    {
        // Called on each lookup, also for rows already built, so build() has to tolerate
        // repetition. A test that asks whether a row is built must use isBuilt() before coming
        // through here.
        row->build();
        return test::part<T>(*row, name);
    }
    static void choose(QComboBox* box, const QString& text)
    {
        const int index = box->findText(text);
        // A failed ASSERT leaves only this helper; the calling test runs on with the box
        // unchanged.
        ASSERT_GE(index, 0) << text.toStdString();
        box->setCurrentIndex(index);
        // Qt emits activated only for a choice made by the user, not for setCurrentIndex(), so the
        // signal is sent by hand to reach handlers that listen for it.
        Q_EMIT box->activated(index);
    }
    static TimedEvent weekly(int weekday, int secondsOfDay)
    {
        TimedEvent e;
        e.name = "Show";
        e.repeatMode = EventRepeat::weekly;
        // Weekdays count from Monday as 0, so 4 is Friday.
        e.weekday = weekday;
        e.secondsOfDay = secondsOfDay;
        return e;
    }

    test::FakeEngine engine;
    NowPlayingCenter nowPlaying;
    // Built from references to engine and nowPlaying, so it has to stay declared after them:
    // members are constructed in this order and destroyed in reverse.
    AutoDJ dj;
};

TEST_F(EventsViewTest, NewEventAddsFridayRowsAndDeletingTheLastBringsTheEmptyStateBack)
{
    auto view = makeView();
    EXPECT_TRUE(view->showsEmptyState());
    test::saveScreenshot(*view, "events-empty");
    view->findChild<QPushButton*>("newEventButton")->click();
    EXPECT_FALSE(view->showsEmptyState());
    view->findChild<QPushButton*>("newEventButton")->click();
    ASSERT_EQ(events->events().size(), 2u);
    ASSERT_EQ(view->rows().size(), 2u);
    for (const TimedEvent& e : events->events()) {
        EXPECT_EQ(e.name, "New event");
        EXPECT_EQ(e.repeatMode, EventRepeat::weekly);
        // 4 is Friday, and the 68400 seconds below are 19 × 3600, which is 19:00.
        EXPECT_EQ(e.weekday, 4);
        EXPECT_EQ(e.secondsOfDay, 68400);
        EXPECT_TRUE(e.enabled);
        EXPECT_TRUE(e.interrupt);
        EXPECT_FALSE(e.trackID);
    }
    EXPECT_EQ(control<QComboBox>(view->rows()[0], "weekdayPicker")->currentText(), "Friday");
    test::saveScreenshot(*view, "events");

    control<QPushButton>(view->rows()[0], "deleteEvent")->click();
    EXPECT_EQ(events->events().size(), 1u);
    // The rows are fetched anew, since the first deletion changed the list and the remaining event
    // now sits at index 0.
    control<QPushButton>(view->rows()[0], "deleteEvent")->click();
    EXPECT_TRUE(events->events().empty());
    EXPECT_TRUE(view->showsEmptyState());
}

TEST_F(EventsViewTest, AnEditedTimeKeepsItsPlaceAndARowSurvivesAReorder)
{
    // Both events share a weekday and differ only in time, 01:00 against 02:00, so the time alone
    // decides their order.
    const int64_t early = addEvent(weekly(0, 3600));
    const int64_t late = addEvent(weekly(0, 7200));
    TimedEvent once;
    once.name = "Special";
    once.repeatMode = EventRepeat::once;
    once.date = at(24, 9);
    once.secondsOfDay = 36000;
    const int64_t special = addEvent(once);
    auto view = makeView();
    EventRow* lateRow = rowOf(*view, late);
    EventRow* specialRow = rowOf(*view, special);
    ASSERT_EQ(view->rows()[1], lateRow);
    // Remembered to show later that the reload left this row's unsaved state alone and did not
    // rebuild it.
    const Date draft = specialRow->draftDate();

    // 00:30:00 for the later event: it stays second until the next reload.
    TimeOfDayField* time = control<TimeOfDayField>(lateRow, "timeOfDay");
    // Setting text from code is followed by an explicit committed signal for each box. Hours 0 and
    // minutes 30, with the seconds still 0, give 30 × 60 = 1800.
    time->box(TimeOfDayField::Box::hours)->setText("0");
    Q_EMIT time->box(TimeOfDayField::Box::hours)->committed();
    time->box(TimeOfDayField::Box::minutes)->setText("30");
    Q_EMIT time->box(TimeOfDayField::Box::minutes)->committed();
    EXPECT_EQ(stored(late).secondsOfDay, 1800);
    EXPECT_EQ(view->rows()[1], lateRow);
    EXPECT_EQ(view->rows()[0]->eventID(), early);

    view->findChild<QPushButton*>("newEventButton")->click(); // reloads in time order
    // Three events from the setup plus the one the button added. The edited event, now at 1800
    // seconds, sorts before the early one at 3600.
    ASSERT_EQ(view->rows().size(), 4u);
    EXPECT_EQ(view->rows()[0], lateRow) << "the same row, moved";
    EXPECT_EQ(rowOf(*view, special), specialRow);
    EXPECT_EQ(specialRow->draftDate(), draft);
}

TEST_F(EventsViewTest, RowsFarDownAreBuiltWhenTheyScrollIntoViewAtTheHeightTheyWereGiven)
{
    for (int i = 0; i < 40; ++i) {
        // The weekday cycles while the time grows by one second per event, so Event 39 has the
        // latest time and is expected in the last row.
        TimedEvent e = weekly(i % 7, 3600 + i);
        e.name = QStringLiteral("Event %1").arg(i);
        // Cycling through the repeat kinds gives the height check at the end rows of each kind.
        e.repeatMode = kAllEventRepeats[size_t(i) % std::size(kAllEventRepeats)];
        if (e.repeatMode == EventRepeat::once)
            e.date = at(24, 9);
        addEvent(e);
    }
    auto view = makeView();
    ASSERT_EQ(view->rows().size(), 40u);
    EventRow* last = view->rows().back();
    EXPECT_TRUE(view->rows().front()->isBuilt());
    // Asked directly on the row, because control() would build it and defeat the check.
    EXPECT_FALSE(last->isBuilt()) << "a row far out of view waits";
    const int height = view->rows().front()->height();

    auto* bar = view->findChild<QScrollArea*>()->verticalScrollBar();
    bar->setValue(bar->maximum());
    // isBuilt() comes first and short-circuits the condition, so control() is reached only after
    // scrolling has built the row and cannot be what built it.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return last->isBuilt() && control<QLineEdit>(last, "nameField")->isVisible(); }));
    EXPECT_EQ(control<QLineEdit>(last, "nameField")->text(), "Event 39");
    EXPECT_TRUE(control<QLabel>(last, "nextText")->isVisible());
    EXPECT_FALSE(control<QLabel>(last, "nextText")->text().isEmpty());
    EXPECT_FALSE(last->visibleRegion().isEmpty()) << "the last row is where the list ends";
    test::saveScreenshot(*view, "events-scrolled");
    // Every kind of row, built or not, takes the first row's height, so nothing moves as rows
    // are built.
    for (EventRow* row : view->rows())
        EXPECT_EQ(row->height(), height) << control<QLineEdit>(row, "nameField")->text().toStdString();
}

TEST_F(EventsViewTest, RepeatPickerSideEffects)
{
    struct Case {
        EventRepeat from;
        int times;
        std::optional<Date> date;
        QString pick;
        int storedTimes;
        bool storedInterrupt;
        bool dated;
    };
    // Switching to hourly raises a count of 0 or 1 to 3 and turns interrupt off, while a count of
    // 2 is kept along with its interrupt. Switching to a single date fills in today if the event
    // has no date, and keeps one left over from before, as the hourly case with the 22nd shows.
    const Case cases[] = {
        {EventRepeat::daily, 1, std::nullopt, "Every hour", 3, false, false},
        {EventRepeat::daily, 0, std::nullopt, "Every hour", 3, false, false},
        {EventRepeat::daily, 2, std::nullopt, "Every hour", 2, true, false},
        {EventRepeat::weekly, 1, std::nullopt, "Once, on a date", 1, true, true},
        {EventRepeat::hourly, 1, at(22, 0), "Once, on a date", 1, true, true},
    };
    auto view = makeView();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pick.toStdString());
        TimedEvent e;
        e.repeatMode = c.from;
        e.timesPerHour = c.times;
        e.date = c.date;
        // The view is already open here, so the new row has to appear through the store's change.
        // Events of earlier cases stay in the list, which is why the row is looked up by id.
        const int64_t id = addEvent(e);
        choose(control<QComboBox>(rowOf(*view, id), "repeatPicker"), c.pick);
        EXPECT_EQ(stored(id).timesPerHour, c.storedTimes);
        EXPECT_EQ(stored(id).interrupt, c.storedInterrupt);
        EXPECT_EQ(stored(id).date.has_value(), c.dated);
        if (c.date) {
            EXPECT_EQ(stored(id).date, c.date) << "a date it had stays";
        } else if (c.dated) {
            EXPECT_EQ(stored(id).date, clock.now());
        }
    }
}

TEST_F(EventsViewTest, ADatelessOnceEventTakesTheRowsDayWhenFirstShown)
{
    TimedEvent e;
    e.repeatMode = EventRepeat::once;
    e.secondsOfDay = 9 * 3600; // 09:00, before the test's 10:00: passed today
    // Written with SQL, past the store, to get a once event whose date column is unset. The store
    // notices it only after reload().
    db->exec("INSERT INTO timed_events(name, repeat_mode, weekday, seconds_of_day) VALUES('Dated', 'once', "
             "0, 32400)");
    events->reload();
    const int64_t id = events->events().front().id;
    EXPECT_FALSE(stored(id).date);
    auto view = makeView();
    // Nothing was clicked: showing the row is what wrote the date to the store.
    ASSERT_TRUE(stored(id).date);
    EXPECT_EQ(*stored(id).date, clock.now());
    EventRow* row = rowOf(*view, id);
    EXPECT_FALSE(control<LED>(row, "lamp")->isOn());
    EXPECT_EQ(control<QLabel>(row, "nextText")->text(),
              stored(id).summary() + " — that time has passed, pick a later date or time");
    EXPECT_EQ(control<QLabel>(row, "nextText")->palette().color(QPalette::WindowText), Rack::current().amber);

    // Tomorrow in the picker: the date moves, the time of day the draft carried stays.
    control<QDateEdit>(row, "datePicker")->setDate(QDate(2026, 12, 15));
    // The new date is exactly 24 hours after the clock's now, so only the day changed. With the
    // event at 09:00 tomorrow there is a time to come again, and the lamp goes on.
    EXPECT_EQ(*stored(id).date, clock.now() + 24 * 3600);
    EXPECT_TRUE(control<LED>(row, "lamp")->isOn());
}

TEST_F(EventsViewTest, CategoryChoiceClearsATrackItDoesNotHold)
{
    const int64_t ids = addCategory("Idents");
    const int64_t other = addCategory("Promos");
    const int64_t track = addTrack("Top ID", "", 8, TrackType::jingle, ids);
    TimedEvent e;
    e.trackID = track;
    const int64_t id = addEvent(e);
    auto view = makeView();
    EventRow* row = rowOf(*view, id);
    EXPECT_EQ(control<TrackPickButton>(row, "trackPicker")->label(), "Top ID");
    // The track belongs to Idents, so choosing that category, or none at all, leaves it alone.
    // Only Promos, which does not contain it, clears it.
    choose(control<QComboBox>(row, "categoryPicker"), "Idents");
    EXPECT_EQ(stored(id).trackID, track);
    choose(control<QComboBox>(row, "categoryPicker"), "Any category");
    EXPECT_EQ(stored(id).trackID, track);
    EXPECT_FALSE(stored(id).categoryID);
    choose(control<QComboBox>(row, "categoryPicker"), "Promos");
    EXPECT_EQ(stored(id).categoryID, other);
    EXPECT_FALSE(stored(id).trackID);
}

TEST_F(EventsViewTest, EntryStayAndTheOverlapStepper)
{
    TimedEvent e;
    // One stored duck transition is shown as two choices, how the event enters and what happens to
    // the item before it. Changing the entry then stores the two parts separately, as crossfade
    // plus a duck stay.
    e.transition = SlotTransition::duck;
    const int64_t id = addEvent(e);
    auto view = makeView();
    EventRow* row = rowOf(*view, id);
    EXPECT_EQ(control<QComboBox>(row, "entryPicker")->currentText(), "Cut in");
    EXPECT_EQ(control<QComboBox>(row, "stayPicker")->currentText(), "Ducked underneath");
    EXPECT_TRUE(control<QSpinBox>(row, "overlapStepper")->isVisible());
    choose(control<QComboBox>(row, "entryPicker"), "Fade in");
    EXPECT_EQ(stored(id).transition, SlotTransition::crossfade);
    EXPECT_EQ(stored(id).stay, SlotStay::duck);
    choose(control<QComboBox>(row, "entryPicker"), "Cut in");
    choose(control<QComboBox>(row, "stayPicker"), "Previous item ends");
    // The overlap applies when the event fades in or the previous item is ducked. A plain cut
    // after which the previous item ends has neither, so the stepper is hidden until Fade in
    // returns.
    EXPECT_FALSE(control<QSpinBox>(row, "overlapStepper")->isVisible());
    choose(control<QComboBox>(row, "entryPicker"), "Fade in");
    EXPECT_TRUE(control<QSpinBox>(row, "overlapStepper")->isVisible());
    // Auto sits one step below 0 and is stored as no value: one step up from it stores 0, and one
    // step down empties the field again.
    control<QSpinBox>(row, "overlapStepper")->stepUp();
    EXPECT_EQ(stored(id).overlapSeconds, 0);
    control<QSpinBox>(row, "overlapStepper")->stepDown();
    EXPECT_FALSE(stored(id).overlapSeconds);
    EXPECT_EQ(control<QSpinBox>(row, "overlapStepper")->text(), "Overlap auto");
}

TEST_F(EventsViewTest, TimesPerHourPickerShowsAtMostTwelve)
{
    TimedEvent e;
    e.repeatMode = EventRepeat::hourly;
    // Above the picker's top entry. The picker shows 12, but the text speaks of 20 and the stored
    // value stays 20, so merely showing the row must not write the capped number back.
    e.timesPerHour = 20;
    const int64_t id = addEvent(e);
    auto view = makeView();
    EventRow* row = rowOf(*view, id);
    EXPECT_EQ(control<QComboBox>(row, "timesPicker")->currentText(), "12× an hour");
    EXPECT_TRUE(control<QLabel>(row, "nextText")->text().startsWith("20× an hour at"))
        << control<QLabel>(row, "nextText")->text().toStdString();
    EXPECT_EQ(stored(id).timesPerHour, 20);
}

TEST_F(EventsViewTest, NextTextOfAWeeklyFridayShow)
{
    const int64_t id = addEvent(weekly(4, 19 * 3600)); // Friday 18 December 2026
    auto view = makeView();
    EventRow* row = rowOf(*view, id);
    struct Case {
        Date now;
        QString text;
    };
    // Half an hour ahead the text carries a countdown, four hours ahead it does not. One minute
    // past the time the event still counts as due; three minutes past it the text moves on to the
    // following Friday.
    const Case cases[] = {
        {at(18, 18, 30), "Fridays at 19:00:00 · next today at 19:00:00 (in 30 min)"},
        {at(18, 19, 1), "Fridays at 19:00:00 · fires any moment"},
        {at(18, 19, 3), "Fridays at 19:00:00 · next Fri 25 Dec at 19:00:00"},
        {at(18, 15, 0), "Fridays at 19:00:00 · next today at 19:00:00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        clock.set(c.now);
        // The text is recomputed on refresh(), so the new clock time has to be set before it.
        row->refresh();
        EXPECT_EQ(control<QLabel>(row, "nextText")->text(), c.text);
        EXPECT_TRUE(control<LED>(row, "lamp")->isOn());
        EXPECT_EQ(control<QLabel>(row, "nextText")->palette().color(QPalette::WindowText),
                  Rack::current().green);
    }
    control<QCheckBox>(row, "enabledToggle")->click();
    EXPECT_FALSE(stored(id).enabled);
    EXPECT_EQ(control<QLabel>(row, "nextText")->text(), "Disabled — switch it on to arm it");
    EXPECT_FALSE(control<LED>(row, "lamp")->isOn());
    EXPECT_EQ(control<QLabel>(row, "nextText")->palette().color(QPalette::WindowText), Rack::current().amber);
}

TEST_F(EventsViewTest, PlayNowInterruptsWhileTheStoreKeepsTheSwitchOff)
{
    const int64_t track = addTrack("Station ID", "", 8, TrackType::jingle);
    TimedEvent e;
    e.name = "ID";
    e.trackID = track;
    // The event is set not to interrupt, yet playing it by hand must start its track at once. That
    // override must not leak into the stored event or the row's switch.
    e.interrupt = false;
    const int64_t id = addEvent(e);
    auto view = makeView();
    control<QPushButton>(rowOf(*view, id), "playNow")->click();
    ASSERT_EQ(engine.starts.size(), 1u);
    EXPECT_EQ(engine.starts[0].first.id, track);
    EXPECT_FALSE(stored(id).interrupt);
    EXPECT_FALSE(control<QCheckBox>(rowOf(*view, id), "interruptToggle")->isChecked());
}

} // namespace
