/*
 * Drives one slot row through its pickers, stepper and toggle and checks the slot it writes, then
 * checks the next-fire rules for their own sake. The test class holds the slot, and the row works
 * on it through three callbacks that read it, store it and remove it. A row test fills the slot,
 * calls makeRow to build and show a row for it, works a control, and compares the stored slot with
 * what the row shows. Two next-fire tests need no row: they write cells into the weekly schedule
 * and ask SchedulingRules with a time they pass in.
 */
#include "scheduling/SchedulingScreenFixture.h"

#include "Screenshots.h"
#include "ui/screens/scheduling/ClockEditorView.h"
#include "ui/screens/scheduling/SchedulingRules.h"
#include "ui/screens/scheduling/SlotRow.h"
#include "ui/screens/scheduling/TrackPickButton.h"
#include "ui/toolkit/CommitLineEdit.h"
#include "ui/toolkit/MinSecField.h"
#include "ui/toolkit/Rack.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QSpinBox>
#include <QTest>
#include <QTimeZone>

using namespace quorvane;

namespace {

/// One slot row on its own, bound to a slot held by the test.
class SlotRowTest : public test::SchedulingScreenTest {
protected:
    // Fill slot first: the row is given its id here and reads the rest through the binding.
    // Calling this again replaces the previous row. The row must be on screen before a test asks
    // isVisible(), which is false for a child of a hidden window.
    void makeRow(int64_t clockID = 1)
    {
        row = std::make_unique<SlotRow>(*library, *clocks, slot.id,
                                        SlotRow::Binding{[this] { return slot; },
                                                         [this](const ClockSlot& s) {
                                                             // The row hands back a whole slot, so an edit in one
                                                             // picker can change other fields too, and the tests
                                                             // compare those as well.
                                                             slot = s;
                                                             ++writes;
                                                         },
                                                         [this] { removed = true; }});
        row->setClockID(clockID);
        row->setNumber(1);
        row->resize(1000, 120);
        row->refresh();
        showAndWait(*row);
    }
    // Picks an entry by its text, as the operator would. The assertion inside ends only this
    // helper, not the calling test, when the text is not in the list.
    static void choose(QComboBox* box, const QString& text)
    {
        const int index = box->findText(text);
        ASSERT_GE(index, 0) << text.toStdString();
        box->setCurrentIndex(index);
        // setCurrentIndex() does not emit activated(), which Qt keeps for user action, so it is
        // sent by hand.
        Q_EMIT box->activated(index);
    }
    ClockSlot slot;
    int writes = 0;
    bool removed = false;
    std::unique_ptr<SlotRow> row;
};

TEST_F(SlotRowTest, EntryAndStayMapTheStoredPair)
{
    using E = SlotTransition;
    using S = SlotStay;
    // A slot stores a transition and a stay, while the row offers an entry and a stay. Duck and
    // sidechain can be stored as a transition, but the row shows them as a stay: {duck, stop}
    // reads as Cut in with Ducked underneath. An edit then writes the pair in the form shown, so
    // choosing Fade in there stores {crossfade, duck}.
    struct Case {
        E transition;
        S stay;
        QString pick; // an entry or a stay label
        bool isEntry;
        E storedTransition;
        S storedStay;
        bool stepper;
    };
    const Case cases[] = {
        {E::duck, S::stop, "Fade in", true, E::crossfade, S::duck, true},
        {E::duck, S::stop, "Previous item ends", false, E::cut, S::stop, false},
        {E::sidechain, S::under, "Cut in", true, E::cut, S::sidechain, true},
        {E::crossfade, S::under, "Previous item ends", false, E::crossfade, S::stop, true},
        {E::crossfade, S::stop, "Cut in", true, E::cut, S::stop, false},
        {E::cut, S::stop, "Ducked underneath", false, E::cut, S::duck, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pick.toStdString() + " from " + rawValue(c.transition).toStdString());
        // Starts each case from a default slot, so nothing written by the case before carries
        // over.
        slot = ClockSlot{};
        slot.transition = c.transition;
        slot.stay = c.stay;
        makeRow();
        // What a stored duck or sidechain entry shows before any edit.
        EXPECT_EQ(test::part<QComboBox>(*row, "entryPicker")->currentText(),
                  SchedulingRules::entryLabel(SchedulingRules::shownEntry(c.transition)));
        choose(c.isEntry ? test::part<QComboBox>(*row, "entryPicker")
                         : test::part<QComboBox>(*row, "stayPicker"),
               c.pick);
        EXPECT_EQ(slot.transition, c.storedTransition);
        EXPECT_EQ(slot.stay, c.storedStay);
        // In these cases the stepper is hidden only for a cut with the previous item ending, the
        // one pairing without an overlap to set.
        EXPECT_EQ(test::part<QSpinBox>(*row, "overlapStepper")->isVisible(), c.stepper);
    }
    slot = ClockSlot{};
    slot.transition = SlotTransition::duck;
    makeRow();
    EXPECT_EQ(test::part<QComboBox>(*row, "entryPicker")->currentText(), "Cut in");
    EXPECT_EQ(test::part<QComboBox>(*row, "stayPicker")->currentText(), "Ducked underneath");
    EXPECT_TRUE(test::part<QSpinBox>(*row, "overlapStepper")->isVisible());
}

TEST_F(SlotRowTest, OverlapStepperStepsBetweenAutoAndSeconds)
{
    makeRow();
    EXPECT_EQ(test::part<QSpinBox>(*row, "overlapStepper")->text(), "Overlap auto");
    test::part<QSpinBox>(*row, "overlapStepper")->stepUp();
    // Zero is a real setting and differs from auto, which is stored as no value and stands at -1
    // in the spin box. One step up from auto stores 0, and one step down empties it again.
    EXPECT_EQ(slot.overlapSeconds, 0);
    EXPECT_EQ(test::part<QSpinBox>(*row, "overlapStepper")->text(), "Overlap 0 s");
    test::part<QSpinBox>(*row, "overlapStepper")->stepDown();
    EXPECT_FALSE(slot.overlapSeconds);
    // The box is already at its lowest step, so a further step down stays at -1.
    test::part<QSpinBox>(*row, "overlapStepper")->stepDown();
    EXPECT_EQ(test::part<QSpinBox>(*row, "overlapStepper")->value(), -1);
}

TEST_F(SlotRowTest, PickersClearWhatDependsOnThem)
{
    const int64_t music = addCategory("Tunes");
    const int64_t pop = addCategory("Pop", music);
    addCategory("Rock", music);
    const int64_t track = addTrack("Song", "Band", 200, TrackType::music, pop);
    // Each case starts from a music slot with category, subcategory and fixed track all set, then
    // changes one picker. Changing the type, category or subcategory drops the fixed track; going
    // to any category drops the subcategory as well; changing the kind leaves both alone.
    struct Case {
        const char* picker;
        QString choice;
        bool clearsSubcategory;
        bool clearsTrack;
    };
    // The block case has to stay last: the checks after the loop use the row and slot it leaves
    // behind.
    const Case cases[] = {
        {"typePicker", "Jingle", false, true},
        {"categoryPicker", "Any category", true, true},
        {"subcategoryPicker", "Tunes › Rock", false, true},
        {"kindPicker", "Block (fills until…)", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.choice.toStdString());
        slot = ClockSlot{};
        slot.type = TrackType::music;
        slot.categoryID = music;
        slot.subcategoryID = pop;
        slot.trackID = track;
        makeRow();
        choose(test::part<QComboBox>(*row, c.picker), c.choice);
        EXPECT_EQ(slot.subcategoryID.has_value(), !c.clearsSubcategory);
        EXPECT_EQ(slot.trackID.has_value(), !c.clearsTrack);
    }
    // The fixed track stayed with the block and shows again as an item.
    EXPECT_FALSE(test::part<QWidget>(*row, "trackLine")->isVisible());
    EXPECT_TRUE(test::part<QWidget>(*row, "blockLine")->isVisible());
    choose(test::part<QComboBox>(*row, "kindPicker"), "Single item");
    EXPECT_TRUE(test::part<QWidget>(*row, "trackLine")->isVisible());
    EXPECT_FALSE(test::part<QWidget>(*row, "blockLine")->isVisible());
    EXPECT_EQ(test::part<TrackPickButton>(*row, "trackPicker")->label(), "Song — Band");
    EXPECT_TRUE(test::part<QLabel>(*row, "fixedNote")->isVisible());
}

TEST_F(SlotRowTest, SubcategoriesListEveryDescendantByPathIgnoringCase)
{
    // The tree has rock and Pop below Tunes, Indie below rock, and Jazz with nothing below it.
    // Track A is filed under rock and track B under no category, so the counts below differ by
    // what is chosen.
    const int64_t music = addCategory("Tunes");
    const int64_t rock = addCategory("rock", music);
    addCategory("Indie", rock);
    addCategory("Pop", music);
    addCategory("Jazz");
    addTrack("A", "", 100, TrackType::music, rock);
    addTrack("B", "", 100, TrackType::jingle);
    makeRow();
    EXPECT_FALSE(test::part<QComboBox>(*row, "subcategoryPicker")->isEnabled());
    EXPECT_EQ(test::part<QLabel>(*row, "trackCount")->text(), "2 tracks") << "any category spans the library";
    choose(test::part<QComboBox>(*row, "categoryPicker"), "Tunes");
    QStringList shown;
    for (int i = 0; i < test::part<QComboBox>(*row, "subcategoryPicker")->count(); ++i)
        shown << test::part<QComboBox>(*row, "subcategoryPicker")->itemText(i);
    EXPECT_EQ(shown,
              (QStringList{"All subcategories", "Tunes › Pop", "Tunes › rock", "Tunes › rock › Indie"}));
    EXPECT_TRUE(test::part<QComboBox>(*row, "subcategoryPicker")->isEnabled());
    // Track A sits one level below Tunes and is still counted, so a category covers the tracks of
    // its descendants.
    EXPECT_EQ(test::part<QLabel>(*row, "trackCount")->text(), "1 tracks");
    choose(test::part<QComboBox>(*row, "categoryPicker"), "Jazz");
    // Jazz has no children, so a single entry remains in the list.
    EXPECT_EQ(test::part<QComboBox>(*row, "subcategoryPicker")->count(), 1);
}

TEST_F(SlotRowTest, NextFireTextFollowsTheWeeklySchedule)
{
    const int64_t id = *clocks->createClock("Hourly", {ClockSlot{}});
    // The keys are hours of the week from Monday 00:00, split below into day and hour: 24 + 9 = 33
    // gives day 1, hour 9, which is Tuesday 09:00, and a hardStart of 60 s makes it 09:01:00.
    struct Case {
        QString name;
        std::vector<int> keys; // schedule cells of the clock
        Date now;
        int hardStart;
        // The wording depends on how far the fire time is from now. At 10:01:00 a 10:00:10 fire is
        // 50 s late and still due any moment; at 10:03:00 it is 170 s late and the next one is a
        // week on. The minutes left are given at 90 but not at 120.
        QString text;
        bool found;
    };
    // Monday 14 December 2026; key 10 is Monday 10:00.
    const Case cases[] = {
        {"50 s back", {10}, at(14, 10, 1), 10, "next fires 10:00:10 — any moment", true},
        {"next week", {10}, at(14, 10, 3), 10, "next fires Mon 10:00:10", true},
        {"90 min", {12}, at(14, 10, 30), 0, "next fires 12:00:00 (in 90 min)", true},
        {"120 min", {12}, at(14, 10, 0), 0, "next fires 12:00:00", true},
        {"tomorrow", {24 + 9}, at(14, 10, 0), 60, "next fires Tue 09:01:00", true},
        {"not scheduled",
         {},
         at(14, 10, 0),
         0,
         "never — this clock isn't used in the Weekly Schedule",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        // Empties the schedule, so no cell of the case before is still in force. The unscheduled
        // case depends on this.
        clocks->setWholeWeek(std::nullopt);
        for (int key : c.keys)
            clocks->write(id, key / 24, key % 24);
        clock.set(c.now);
        // Both rules take the time as an argument. A clock without a cell gets no date, and
        // nextFireText turns that into the never text.
        const auto fire = SchedulingRules::nextFireDate(id, clocks->schedule(), c.hardStart, c.now);
        EXPECT_EQ(fire.has_value(), c.found);
        EXPECT_EQ(SchedulingRules::nextFireText(fire, c.now), c.text);
    }
}

TEST_F(SlotRowTest, NextFireCrossesTheAutumnChangeByWallClockHours)
{
    // Sunday 25 October 2026, the clocks go back at 03:00 in Berlin: the Sunday 05:00 cell
    // fires at 05:00 local, one hour more of elapsed time than the wall clock shows.
    const int64_t id = *clocks->createClock("Early", {ClockSlot{}});
    // Day 6, hour 5 is Sunday 05:00, with Monday as day 0.
    clocks->write(id, 6, 5);
    const QDateTime before(QDate(2026, 10, 25), QTime(1, 30), QTimeZone("Europe/Berlin"));
    const Date now = Date(before.toSecsSinceEpoch());
    const auto fire = SchedulingRules::nextFireDate(id, clocks->schedule(), 0, now);
    ASSERT_TRUE(fire);
    EXPECT_EQ(toDateTime(*fire).time(), QTime(5, 0));
    // From 01:30 to 05:00 the wall clock shows 3.5 hours, but the hour from 02:00 runs twice, so
    // 4.5 hours pass. Adding five hours of seconds to midnight would land on 04:00 instead.
    EXPECT_EQ(*fire - now, 4.5 * 3600);
    EXPECT_EQ(SchedulingRules::nextFireText(fire, now), "next fires 05:00:00");
}

TEST_F(SlotRowTest, HardTriggerToggleShowsTheFieldAndTheNextFire)
{
    const int64_t id = *clocks->createClock("Top", {ClockSlot{}});
    // Monday 11:00 is an hour ahead of the fixture's start time, hence the 60 minutes expected
    // below. The row is then built with this clock's id, because the next fire is looked up by
    // clock.
    clocks->write(id, 0, 11);
    makeRow(id);
    EXPECT_FALSE(test::part<MinSecField>(*row, "hardStartField")->isVisible());
    test::part<QCheckBox>(*row, "hardToggle")->click();
    EXPECT_EQ(slot.hardStart, 0);
    EXPECT_TRUE(test::part<MinSecField>(*row, "hardStartField")->isVisible());
    EXPECT_EQ(test::part<MinSecField>(*row, "hardStartField")->minutesBox()->text(), "0");
    EXPECT_EQ(test::part<QLabel>(*row, "nextFireLabel")->toolTip(), "next fires 11:00:00 (in 60 min)");
    EXPECT_EQ(test::part<QLabel>(*row, "nextFireLabel")->palette().color(QPalette::WindowText),
              Rack::current().green);
    test::part<QCheckBox>(*row, "hardToggle")->click();
    // Switching off empties the value instead of storing 0, because 0 means a trigger at the top
    // of the hour.
    EXPECT_FALSE(slot.hardStart);
    EXPECT_FALSE(test::part<MinSecField>(*row, "hardStartField")->isVisible());
}

} // namespace
