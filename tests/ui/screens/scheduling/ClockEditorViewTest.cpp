/*
 * Drives the clock editor as an operator would, with keys, clicks, the wheel and drops, and checks
 * the result in the widgets, in the clock store and in places in the database itself. Edits go
 * into a working copy that is saved after a delay, so much of the testing is about when that save
 * happens: after a burst of typing, before another selection, on hiding, and not for a deleted
 * clock. Clocks are generally created before makeEditor(), because showing the view is what
 * selects the first one.
 */
#include "scheduling/SchedulingScreenFixture.h"

#include "Screenshots.h"
#include "WheelTurn.h"
#include "core/Calendar.h"
#include "ui/screens/scheduling/ClockEditorView.h"
#include "ui/screens/scheduling/ClockSlotList.h"
#include "ui/screens/scheduling/SchedulingRules.h"
#include "ui/screens/scheduling/SimulationView.h"
#include "ui/screens/scheduling/SlotRow.h"
#include "ui/toolkit/LED.h"
#include "ui/toolkit/PromptSheet.h"
#include "ui/toolkit/Rack.h"

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

using namespace quorvane;

namespace {

class ClockEditorTest : public test::SchedulingScreenTest {
protected:
    // The view keeps references to the fixture's stores. Held in a local variable of the test, it
    // is gone before they are.
    std::unique_ptr<ClockEditorView> makeEditor()
    {
        auto view = std::make_unique<ClockEditorView>(*clocks, *library, 200);
        view->resize(1280, 720);
        showAndWait(*view);
        return view;
    }

    // Slots end at 600, 1200, 1800 and so on, so their end times identify them after a reorder.
    int64_t makeClock(const QString& name, int slots = 1)
    {
        std::vector<ClockSlot> list;
        for (int i = 0; i < slots; ++i) {
            ClockSlot slot;
            slot.untilSeconds = 600 * (i + 1);
            list.push_back(slot);
        }
        return *clocks->createClock(name, list);
    }

    /// Presses the message box's button with this text.
    static void answer(QWidget& view, const QString& button)
    {
        // This takes the first box found, and an answered one can remain a child until its
        // deferred deletion runs. A test that asks twice has to clear the first box or look for
        // the visible one.
        auto* box = view.findChild<QMessageBox*>();
        ASSERT_NE(box, nullptr);
        for (QAbstractButton* b : box->buttons()) {
            if (b->text() == button) {
                b->click();
                return;
            }
        }
        FAIL() << "no button " << button.toStdString();
    }

    // An empty text when no box is open makes the caller's comparison fail instead of crashing.
    static QString messageText(QWidget& view)
    {
        auto* box = view.findChild<QMessageBox*>();
        return box ? box->text() : QString();
    }

    // Counts in the database rather than through the store, so a row written back behind the
    // store's lists would still show up.
    int storedClockRows()
    {
        return int(
            db->query("SELECT COUNT(*) FROM clocks", {}, [](const DBRow& r) { return r.int64(0); }).front());
    }
};

TEST_F(ClockEditorTest, EmptyStationShowsTheNoticeWithItsKeysDisabled)
{
    auto view = makeEditor();
    EXPECT_EQ(test::part<QListWidget>(*view, "clockList")->count(), 0);
    // With no clock there is nothing to duplicate or delete; only creating one makes sense.
    EXPECT_FALSE(view->selection());
    EXPECT_FALSE(view->showsEditor());
    EXPECT_EQ(test::part<QLabel>(*view, "emptyText")->text(),
              "Create an hour clock, or add the broadcast templates");
    EXPECT_FALSE(test::part<QPushButton>(*view, "duplicateClock")->isEnabled());
    EXPECT_FALSE(test::part<QPushButton>(*view, "deleteClock")->isEnabled());
    EXPECT_FALSE(test::part<QPushButton>(*view, "deleteAllClocks")->isEnabled());
    EXPECT_TRUE(test::part<QPushButton>(*view, "newClock")->isEnabled());
    test::saveScreenshot(*view, "clock-editor-empty");
}

TEST_F(ClockEditorTest, TheWheelScrollsTheSlotsAndLeavesTheirPickersAsTheyWere)
{
    // Eight slots are more than the pane can show at this window size, which the scroll range
    // check below confirms.
    makeClock("Long Hour", 8);
    auto view = makeEditor();
    ASSERT_EQ(view->slotRows().size(), 8u);
    // Reads the pickers of all rows into one flat list, so a change in any of them makes the lists
    // before and after differ.
    const auto pickers = [&] {
        QList<int> chosen;
        for (SlotRow* row : view->slotRows())
            for (QComboBox* picker : row->findChildren<QComboBox*>())
                chosen << picker->currentIndex();
        return chosen;
    };
    const QList<int> before = pickers();
    const int noticesBefore = notices;
    const std::vector<ClockSlot> stored = clocks->clocks().front().slots;
    // The picker must not be on its last entry: a wheel turn down could not move it further, and
    // the test would pass even if the picker took the wheel.
    QComboBox* crossed = nullptr;
    for (QComboBox* picker : view->slotRows()[1]->findChildren<QComboBox*>())
        if (picker->isVisible() && picker->currentIndex() < picker->count() - 1)
            crossed = picker;
    ASSERT_TRUE(crossed);
    QScrollArea* pane = nullptr;
    // Climbs from the picker through its parents to the nearest scroll area, the one that should
    // move instead.
    for (QWidget* w = crossed; w && !pane; w = w->parentWidget())
        pane = qobject_cast<QScrollArea*>(w);
    ASSERT_TRUE(pane);
    ASSERT_GT(pane->verticalScrollBar()->maximum(), 0) << "the slots need the scroll";

    test::wheelDown(crossed);
    EXPECT_EQ(pickers(), before) << "the wheel changes no slot's picker";
    EXPECT_EQ(notices, noticesBefore) << "nothing is saved, the queue is not rebuilt";
    EXPECT_EQ(clocks->clocks().front().slots.size(), stored.size());
    EXPECT_GT(pane->verticalScrollBar()->value(), 0) << "the slot list scrolls";

    // A picker the operator chose first takes the wheel.
    crossed->setFocus();
    // Focus may arrive only after the window system has answered, so it is awaited rather than
    // assumed.
    ASSERT_TRUE(QTest::qWaitFor([&] { return crossed->hasFocus(); }));
    const int chosen = crossed->currentIndex();
    test::wheelDown(crossed);
    EXPECT_NE(crossed->currentIndex(), chosen);
}

TEST_F(ClockEditorTest, ShowingSelectsTheFirstClockAndNewMakesAnItemAndABlock)
{
    // Created first and with a capital, Zed would also lead a case-sensitive sort. That alpha is
    // selected shows the list is sorted by name without regard to case.
    makeClock("Zed");
    const int64_t first = makeClock("alpha", 2);
    auto view = makeEditor();
    ASSERT_EQ(view->selection(), first);
    EXPECT_EQ(test::part<QLineEdit>(*view, "clockName")->text(), "alpha");
    EXPECT_EQ(view->slotRows().size(), 2u);
    EXPECT_EQ(test::part<QLabel>(*view, "slotCount")->text(), "2 SLOTS");

    test::part<QPushButton>(*view, "newClock")->click();
    auto* prompt = view->findChild<PromptSheet*>();
    ASSERT_NE(prompt, nullptr);
    // The same prompt is used again below, so refusing a blank name must leave it ready for
    // another try.
    prompt->field()->setText("   ");
    QTest::keyClick(prompt->field(), Qt::Key_Return);
    EXPECT_EQ(clocks->clocks().size(), 2u) << "a blank name creates nothing";
    // The spaces around the name are trimmed before the clock is created.
    prompt->field()->setText("  Drive Time ");
    QTest::keyClick(prompt->field(), Qt::Key_Return);

    ASSERT_EQ(clocks->clocks().size(), 3u);
    ASSERT_TRUE(view->draft());
    EXPECT_EQ(view->draft()->name, "Drive Time");
    EXPECT_EQ(view->selection(), view->draft()->id);
    // A new clock is never empty: it starts with one item and a rotation that runs to 3600, the
    // end of the hour.
    ASSERT_EQ(view->draft()->slots.size(), 2u);
    EXPECT_EQ(view->draft()->slots[0].kind, SlotKind::item);
    EXPECT_EQ(view->draft()->slots[1].kind, SlotKind::rotation);
    EXPECT_EQ(view->draft()->slots[1].untilSeconds, 3600);
    EXPECT_TRUE(test::part<QLabel>(*view, "clockHelp")->text().startsWith("Timed clock:"));
}

TEST_F(ClockEditorTest, DuplicateSelectsTheCopyWithEqualSlotsAndNewSlotIDs)
{
    const int64_t id = makeClock("Morning", 3);
    auto view = makeEditor();
    // Copied before the click, because the draft then switches to the duplicate.
    const std::vector<ClockSlot> original = view->draft()->slots;
    test::part<QPushButton>(*view, "duplicateClock")->click();
    ASSERT_NE(view->selection(), id);
    ASSERT_TRUE(view->draft());
    EXPECT_EQ(view->draft()->name, "Morning Copy");
    // Slot equality does not take ids into account; otherwise this check and the loop after it
    // could not both hold.
    EXPECT_EQ(view->draft()->slots, original);
    for (size_t i = 0; i < original.size(); ++i)
        EXPECT_NE(view->draft()->slots[i].id, original[i].id);
    // List rows carry their clock's id as user data, which ties the highlighted row to the
    // selection.
    EXPECT_EQ(test::part<QListWidget>(*view, "clockList")->currentItem()->data(Qt::UserRole).toLongLong(),
              *view->selection());
}

TEST_F(ClockEditorTest, DeletingWithAPendingEditLeavesNoGhostClock)
{
    const int64_t a = makeClock("A");
    const int64_t b = makeClock("B");
    auto view = makeEditor();
    ASSERT_EQ(view->selection(), a);
    test::part<QLineEdit>(*view, "clockName")->setFocus();
    // The edit is still waiting for its delay when the clock is deleted. Saving it afterwards
    // would bring A back.
    QTest::keyClicks(test::part<QLineEdit>(*view, "clockName"), " edited");

    test::part<QPushButton>(*view, "deleteClock")->click();
    answer(*view, "Delete Clock");
    // The selection passes to the remaining clock, and the draft is now a copy of that one.
    EXPECT_EQ(view->selection(), b);
    EXPECT_EQ(view->draft()->name, "B");
    // Whatever still waits for the delay is written now, as the delay's end would.
    view->savePending();
    EXPECT_EQ(clocks->clock(a), nullptr);
    // One row means that only B is stored, in the database as well as in the store's own list.
    EXPECT_EQ(storedClockRows(), 1);
    EXPECT_EQ(test::part<QListWidget>(*view, "clockList")->count(), 1);
    // The answered box goes, so the next question is the only one.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // An edit of the last one, then Delete All: nothing comes back either.
    QTest::keyClicks(test::part<QLineEdit>(*view, "clockName"), " too");
    test::part<QPushButton>(*view, "deleteAllClocks")->click();
    EXPECT_TRUE(messageText(*view).contains("Delete every hour clock?"));
    answer(*view, "Delete All Clocks");
    EXPECT_FALSE(view->selection());
    EXPECT_FALSE(view->draft());
    EXPECT_FALSE(view->showsEditor());
    // The pending edit of B has to be gone along with the clock, so this save finds nothing to
    // write.
    view->savePending();
    EXPECT_TRUE(clocks->clocks().empty());
    EXPECT_EQ(storedClockRows(), 0);
    EXPECT_EQ(test::part<QListWidget>(*view, "clockList")->count(), 0);
}

TEST_F(ClockEditorTest, DeletingTheLastClockLeavesNoSelection)
{
    makeClock("Only");
    auto view = makeEditor();
    // The single delete key must end in the same empty state as Delete All when no other clock is
    // left.
    test::part<QPushButton>(*view, "deleteClock")->click();
    answer(*view, "Delete Clock");
    EXPECT_FALSE(view->selection());
    EXPECT_FALSE(view->showsEditor());
}

TEST_F(ClockEditorTest, TemplatesTwiceSayBothExistAndSelectTheMusicHour)
{
    auto view = makeEditor();
    test::part<QPushButton>(*view, "addTemplates")->click();
    EXPECT_TRUE(messageText(*view).startsWith("Added “Music Hour” and “Show Hour”"));
    answer(*view, "OK");
    // Lets the event loop run once so that the first box can close before the second question.
    QTest::qWait(0);
    test::part<QPushButton>(*view, "addTemplates")->click();
    QMessageBox* second = nullptr;
    // The answered box may still be among the children, so the visible one is the one to read.
    for (auto* box : view->findChildren<QMessageBox*>())
        if (box->isVisible())
            second = box;
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->text(), "Both template clocks already exist.");
    ASSERT_TRUE(view->draft());
    // Even when nothing was added, the existing Music Hour is selected, and the count stays at
    // two.
    EXPECT_EQ(view->draft()->name, "Music Hour");
    EXPECT_EQ(clocks->clocks().size(), 2u);
}

TEST_F(ClockEditorTest, ABurstOfEditsWritesOnceAfterTheLastAndAnUndoneEditNothing)
{
    makeClock("Night");
    auto view = makeEditor();
    // Attached after the clock is created, so only writes caused by editing are counted.
    QSignalSpy writes(clocks.get(), &ClockStore::clocksChanged);
    test::part<QLineEdit>(*view, "clockName")->setFocus();
    QTest::keyClicks(test::part<QLineEdit>(*view, "clockName"), "ly");
    // Real time on purpose: only a delay that really passed without a write shows that the
    // second part of the burst started it over.
    QTest::qWait(ClockEditorView::kSaveDelayMs / 2);
    QTest::keyClicks(test::part<QLineEdit>(*view, "clockName"), "!");
    // By now a full delay and 50 ms have passed since the first keys, but only half a delay and 50
    // ms since the last one. A timer that had not been restarted would already have written.
    QTest::qWait(ClockEditorView::kSaveDelayMs / 2 + 50);
    EXPECT_EQ(writes.count(), 0) << "the burst restarted the delay";
    EXPECT_TRUE(QTest::qWaitFor([&] { return writes.count() == 1; }, 2000));
    view->savePending();
    EXPECT_EQ(writes.count(), 1) << "nothing else waited";
    EXPECT_EQ(clocks->clocks().front().name, "Nightly!");

    writes.clear();
    // Deleting and retyping the same character leaves the name equal to the stored one, so the
    // save finds no difference and sends no signal.
    QTest::keyClick(test::part<QLineEdit>(*view, "clockName"), Qt::Key_Backspace);
    QTest::keyClicks(test::part<QLineEdit>(*view, "clockName"), "!");
    view->savePending();
    EXPECT_EQ(writes.count(), 0);
}

TEST_F(ClockEditorTest, AnEditBeforeAnotherSelectionOrHidingIsSavedToTheFirstClock)
{
    const int64_t a = makeClock("A");
    const int64_t b = makeClock("B");
    auto view = makeEditor();
    QTest::keyClicks(test::part<QLineEdit>(*view, "clockName"), "1");
    // Changing the row saves the waiting edit at once, and before the draft is replaced, so the
    // text goes to A and not to B.
    test::part<QListWidget>(*view, "clockList")->setCurrentRow(1);
    EXPECT_EQ(clocks->clock(a)->name, "A1");
    EXPECT_EQ(view->selection(), b);
    EXPECT_EQ(test::part<QLineEdit>(*view, "clockName")->text(), "B");

    QTest::keyClicks(test::part<QLineEdit>(*view, "clockName"), "2");
    // Hiding does the same. The name is checked straight after, without waiting for the delay.
    view->hide();
    EXPECT_EQ(clocks->clock(b)->name, "B2");
    EXPECT_EQ(clocks->clock(a)->name, "A1");
}

TEST_F(ClockEditorTest, DroppingTheThirdSlotOnTheTopRenumbersAndSavesThatOrder)
{
    makeClock("Order", 3);
    auto view = makeEditor();
    // The row widgets are remembered so that the test can tell later whether they were moved or
    // built anew.
    const std::vector<SlotRow*> before = view->slotRows();
    auto* list = test::part<ClockSlotList>(*view);
    ASSERT_NE(list, nullptr);
    // Just above the middle of the first row: the dragged row goes before it.
    const QPoint top(list->width() / 2, before[0]->geometry().center().y() - 1);
    // Plain text offers no slot id, so the list turns it down on entering, before a drop is
    // possible.
    QMimeData foreign;
    foreign.setText(QStringLiteral("Order"));
    QDragEnterEvent refused(top, Qt::MoveAction, &foreign, Qt::LeftButton, {});
    QApplication::sendEvent(list, &refused);
    EXPECT_FALSE(refused.isAccepted()) << "only a slot row is taken";
    QMimeData dragged;
    // A dragged row is described by its slot id under a MIME type of its own, not by its position.
    dragged.setData(SlotRow::mimeType(), before[2]->slotID().toByteArray());
    QDragEnterEvent enter(top, Qt::MoveAction, &dragged, Qt::LeftButton, {});
    QApplication::sendEvent(list, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(top, Qt::MoveAction, &dragged, Qt::LeftButton, {});
    QApplication::sendEvent(list, &drop);
    const std::vector<SlotRow*> after = view->slotRows();
    ASSERT_EQ(after.size(), 3u);
    // The same widget in a new place, not a new one with equal content.
    EXPECT_EQ(after[0], before[2]) << "rows are kept by slot id";
    EXPECT_EQ(after[1], before[0]);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(test::part<QLabel>(*after[size_t(i)], "slotNumber")->text(), QString::number(i + 1));
    // The drop changes the rows at once, but the store follows only after the save delay. 1800 is
    // the end time of the slot that was third.
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return clocks->clocks().front().slots.front().untilSeconds == 1800; }, 2000));
    std::vector<int> ends;
    for (const ClockSlot& s : clocks->clocks().front().slots)
        ends.push_back(s.untilSeconds);
    // Only the order changes: the slots take their end times along, so these are no longer
    // ascending.
    EXPECT_EQ(ends, (std::vector<int>{1800, 600, 1200}));
}

TEST_F(ClockEditorTest, BannerFollowsTheScheduleAndTheHourOnAir)
{
    // Monday 10:00 is key 10.
    struct Case {
        int hours;
        bool onAir;
        QString text;
        // A pointer to a palette member, so the colour is looked up in the current skin at the
        // time of the check.
        QColor SkinPalette::*color;
    };
    // These cover no hours, one and several, because the wording changes between them, and the
    // latter two with and without the current hour.
    const Case cases[] = {
        {0, false,
         "Not used in the Weekly Schedule — this clock never plays. Assign it to an hour there first.",
         &SkinPalette::amber},
        {1, false, "Scheduled in 1 hour this week · not the current hour", &SkinPalette::textDim},
        {2, false, "Scheduled in 2 hours this week · not the current hour", &SkinPalette::textDim},
        {1, true, "On air now · scheduled in 1 hour this week", &SkinPalette::green},
        {2, true, "On air now · scheduled in 2 hours this week", &SkinPalette::green},
    };
    const int64_t id = makeClock("Banner");
    auto view = makeEditor();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        // Clears the previous case's hours. The loop then fills days 0 and 2 for two hours on air,
        // or days 1 and 2 for two hours off air. The view stays open throughout, so its banner has
        // to follow the store's changes.
        clocks->setWholeWeek(std::nullopt);
        // Monday 10:00 (key 10) is the hour on air; the others are Tuesday onwards.
        for (int i = 0; i < c.hours; ++i)
            clocks->write(id, (c.onAir && i == 0) ? 0 : 1 + i, 10);
        EXPECT_EQ(test::part<QLabel>(*view, "bannerText")->text(), c.text);
        EXPECT_EQ(test::part<QLabel>(*view, "bannerText")->palette().color(QPalette::WindowText),
                  Rack::current().*c.color);
        // The lamp is lit and breathing on air, and neither when the clock is merely scheduled.
        EXPECT_EQ(test::part<LED>(*view, "bannerLamp")->isOn(), c.onAir);
        EXPECT_EQ(test::part<LED>(*view, "bannerLamp")->isBreathing(), c.onAir);
    }
}

TEST_F(ClockEditorTest, FiveSlotsScreenshotAndTheSimulationOpensOnTheWorkingCopy)
{
    const int64_t music = addCategory("Hits");
    // Six tracks by different artists give the category rotation something to choose from.
    for (int i = 0; i < 6; ++i)
        addTrack(QStringLiteral("Song %1").arg(i), QStringLiteral("Artist %1").arg(i), 200, TrackType::music,
                 music);
    const int64_t jingle = addTrack("Station Jingle", "", 8, TrackType::jingle);
    std::vector<ClockSlot> slots;
    for (int i = 0; i < 5; ++i)
        slots.push_back(ClockSlot{});
    // The five slots differ on purpose, so the screenshot shows a fixed track, a category
    // rotation, a hard start, a fitted rotation and an overlap. The rotation ends at 1800, exactly
    // where the next slot's hard start lies.
    slots[0].type = TrackType::jingle;
    slots[0].trackID = jingle;
    slots[1].kind = SlotKind::rotation;
    slots[1].categoryID = music;
    slots[1].untilSeconds = 1800;
    slots[2].hardStart = 1800;
    slots[2].type = TrackType::jingle;
    slots[2].transition = SlotTransition::cut;
    slots[3].kind = SlotKind::rotation;
    slots[3].type = TrackType::music;
    slots[3].fitBeforeHard = true;
    slots[4].transition = SlotTransition::duck;
    slots[4].overlapSeconds = 3;
    const int64_t id = *clocks->createClock("Music Hour", slots);
    // Two hours with the current one among them, so the screenshot shows the banner in its on-air
    // state.
    clocks->write(id, 0, 10);
    clocks->write(id, 0, 11);
    auto view = makeEditor();
    ASSERT_EQ(view->slotRows().size(), 5u);
    test::saveScreenshot(*view, "clock-editor");

    // The simulation is opened straight after typing, while the save still waits. Its title, shown
    // in capitals, must therefore come from the working copy and not from the stored name.
    QTest::keyClicks(test::part<QLineEdit>(*view, "clockName"), " Draft");
    test::part<QPushButton>(*view, "simulateHour")->click();
    auto* sheet = view->findChild<SimulationView*>();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->findChild<QLabel*>("simulationTitle")->text(), "SIMULATED HOUR — MUSIC HOUR DRAFT");
}

} // namespace
