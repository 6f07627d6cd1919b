// The keyboard and MIDI panel and its mapping sheet, on the station's own control surface:
// keys typed with QTest go through the window's application-wide filter into the surface,
// MIDI through its handler, as the sequencer would deliver it.
#include "ScreenStation.h"
#include "Screenshots.h"
#include "app/KeyMonitor.h"
#include "control/ControlSurface.h"
#include "core/Brand.h"
#include "core/JSONStore.h"
#include "ui/screens/settings/ControlMappingSheet.h"
#include "ui/screens/settings/ControlSurfacePanel.h"
#include "ui/screens/settings/MappingClearButton.h"
#include "ui/screens/settings/MappingRow.h"
#include "ui/screens/settings/MappingTag.h"
#include "ui/toolkit/DAWButton.h"
#include "ui/toolkit/Rack.h"

#include <QApplication>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace quorvane {
namespace {

using Target = ControlSurface::LearnTarget;

/// The "controls" file as it is on disk.
QJsonObject controlsFile()
{
    // Reads through JSONStore rather than the surface, so a check on the result shows that a
    // change was saved and not just held in memory. When nothing is stored the result is an empty
    // object.
    const std::optional<QJsonValue> stored = JSONStore::load(QStringLiteral("controls"));
    return stored ? stored->toObject() : QJsonObject();
}

/// The mapping sheet shown as the active window over a fresh station.
class MappingSheetTest : public ::testing::Test {
protected:
    // The filter goes on the application, so a key typed at any widget passes the monitor before
    // the widget gets it. Focus and key handling need the sheet to be the active window, so the
    // constructor waits for that.
    MappingSheetTest() : surface(station.stores().controls), sheet(surface, [this] { ++closed; })
    {
        QApplication::instance()->installEventFilter(&keys);
        sheet.show();
        QApplication::setActiveWindow(&sheet);
        sheet.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&sheet));
    }

    // Gives null for a fader row, which has no key tag, so use it only with the other actions.
    MappingTag* keyTag(const QString& id) { return sheet.row(id)->findChild<MappingTag*>("keyTag"); }
    MappingTag* midiTag(const QString& id) { return sheet.row(id)->findChild<MappingTag*>("midiTag"); }
    /// A key typed at whatever has the focus in the sheet, as the operator would.
    void type(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        // With no focused widget the key goes to the sheet itself, so it still passes the filter.
        QWidget* focus = QApplication::focusWidget();
        QTest::keyClick(focus ? focus : &sheet, key, modifiers);
    }

    // Member order matters here. The surface refers into the station, and the monitor and the
    // sheet use the surface, so the station is built first and destroyed last. The closed counter
    // is set to 0 before the sheet gets the callback that counts in it.
    test::ScreenStation station;
    ControlSurface& surface;
    KeyMonitor keys{surface};
    int closed = 0;
    ControlMappingSheet sheet;
};

TEST_F(MappingSheetTest, ShowsEveryGroupInOrderWithFadersTakingNoKey)
{
    std::vector<QString> ids;
    for (MappingRow* row : sheet.rows())
        ids.push_back(row->action().id);
    // The positions pin the order of the groups. From pad.1 at 20 to fader.mic at 32 there are
    // twelve places, as many as the pads that the default keys fill.
    ASSERT_EQ(ids.size(), 39u);
    EXPECT_EQ(ids[0], "play");
    EXPECT_EQ(ids[8], "page.1");
    EXPECT_EQ(ids[20], "pad.1");
    EXPECT_EQ(ids[32], "fader.mic");
    for (MappingRow* row : sheet.rows()) {
        SCOPED_TRACE(row->action().id.toStdString());
        const bool fader = row->action().kind == ControlAction::Kind::fader;
        // A row has either the key tag or the noKey label, and the fader kind decides which. The
        // MIDI tag is there in both kinds.
        EXPECT_EQ(row->findChild<MappingTag*>("keyTag") == nullptr, fader);
        EXPECT_EQ(row->findChild<QLabel*>("noKey") != nullptr, fader) << "a fader's key column is a plain —";
        if (!fader) {
            EXPECT_EQ(row->findChild<MappingTag*>("keyTag")->shownText(), "SET KEY");
            // isHidden() gives the button's own state, whether or not the sheet around it is on
            // screen.
            EXPECT_TRUE(row->findChild<MappingClearButton*>("keyClear")->isHidden());
        }
        EXPECT_EQ(row->findChild<MappingTag*>("midiTag")->shownText(), "LEARN");
        EXPECT_TRUE(row->findChild<MappingClearButton*>("midiClear")->isHidden());
    }
    EXPECT_EQ(sheet.findChild<QLabel*>("lastMIDI")->text(), "Move a control to see it here");
    // A hidden clear button keeps its place, so rows do not shift as bindings come and go.
    EXPECT_TRUE(
        sheet.row("play")->findChild<MappingClearButton*>("keyClear")->sizePolicy().retainSizeWhenHidden());
}

TEST_F(MappingSheetTest, ReturnBindsReturnWhileAKeySlotLearnsAndEscOnlyEndsLearning)
{
    QTest::mouseClick(keyTag("play"), Qt::LeftButton);
    EXPECT_EQ(surface.learning(), Target::key("play"));
    EXPECT_EQ(keyTag("play")->shownText(), "PRESS…");
    QTest::mouseClick(keyTag("play"), Qt::LeftButton);
    EXPECT_EQ(surface.learning(), Target::key("play")) << "a tap never toggles";

    // While play is learning, Return is taken for the surface before the sheet can treat it as
    // Done. The one press ends learning, enters the binding in the map and saves it to the file.
    type(Qt::Key_Return);
    EXPECT_EQ(closed, 0) << "Return was learned, not Done";
    EXPECT_TRUE(sheet.isVisible());
    EXPECT_FALSE(surface.learning());
    EXPECT_EQ(surface.map().keys.at("play"), (KeyBinding{Qt::Key_Return, {}, "Return"}));
    EXPECT_EQ(keyTag("play")->shownText(), "Return");
    EXPECT_FALSE(sheet.row("play")->findChild<MappingClearButton*>("keyClear")->isHidden());
    EXPECT_EQ(controlsFile()["keys"].toObject()["play"].toObject()["label"].toString(), "Return");

    QTest::mouseClick(keyTag("stop"), Qt::LeftButton);
    // Escape is not learned as a key here: it ends learning, leaves stop without a binding and is
    // not passed on to close the sheet.
    type(Qt::Key_Escape);
    EXPECT_FALSE(surface.learning());
    EXPECT_FALSE(surface.map().keys.contains("stop"));
    EXPECT_EQ(keyTag("stop")->shownText(), "SET KEY");
    EXPECT_EQ(closed, 0);

    // The same key learned on another action moves there.
    QTest::mouseClick(keyTag("stop"), Qt::LeftButton);
    // Learning keeps a key on one action. Giving Return to stop takes it from play, whose clear
    // button is hidden again.
    type(Qt::Key_Return);
    EXPECT_EQ(keyTag("stop")->shownText(), "Return");
    EXPECT_EQ(keyTag("play")->shownText(), "SET KEY");
    EXPECT_TRUE(sheet.row("play")->findChild<MappingClearButton*>("keyClear")->isHidden());

    QTest::mouseClick(sheet.row("stop")->findChild<MappingClearButton*>("keyClear"), Qt::LeftButton);
    EXPECT_TRUE(surface.map().keys.empty());
    EXPECT_EQ(keyTag("stop")->shownText(), "SET KEY");

    // Not learning, Return is Done's.
    type(Qt::Key_Return);
    EXPECT_EQ(closed, 1);
}

TEST_F(MappingSheetTest, MIDILearnsThroughTheSurfaceAndShowsTheLastMessageAtMostEveryEightyMilliseconds)
{
    surface.setMidiOn(false); // learning works with MIDI off
    QTest::mouseClick(midiTag("fader.master"), Qt::LeftButton);
    type(Qt::Key_Escape);
    EXPECT_EQ(surface.learning(), Target::midi("fader.master")) << "Esc ends key learning only";
    // Only one target learns at a time, so clicking another slot replaces the first, whose tag
    // falls back to LEARN.
    QTest::mouseClick(midiTag("fader.mic"), Qt::LeftButton);
    EXPECT_EQ(surface.learning(), Target::midi("fader.mic"));
    EXPECT_EQ(midiTag("fader.master")->shownText(), "LEARN");
    EXPECT_EQ(midiTag("fader.mic")->shownText(), "PRESS…");

    // One message both ends learning and becomes the last message shown. 0xB0 is a control change
    // on the first channel, so controller 7 with value 64 reads CC 7 · ch 1 · 64.
    surface.handle(0xB0, 7, 64);
    EXPECT_FALSE(surface.learning());
    EXPECT_EQ(midiTag("fader.mic")->shownText(), "CC 7 · ch 1");
    EXPECT_FALSE(sheet.row("fader.mic")->findChild<MappingClearButton*>("midiClear")->isHidden());
    EXPECT_EQ(sheet.findChild<QLabel*>("lastMIDI")->text(), "Last MIDI: CC 7 · ch 1 · 64");

    // The steps add up from the message shown above: 0.05, 0.07 and 0.09 s. The first two fall
    // inside the interval and leave the text alone, and the third is past it. A message held back
    // does not restart the interval, or the third would come too early as well.
    const struct {
        double after;
        quint8 value;
        const char* shown;
    } throttle[] = {
        {0.05, 10, "Last MIDI: CC 7 · ch 1 · 64"},
        {0.02, 11, "Last MIDI: CC 7 · ch 1 · 64"},
        {0.02, 12, "Last MIDI: CC 7 · ch 1 · 12"}, // 0.09 s after the one shown
    };
    for (const auto& t : throttle) {
        SCOPED_TRACE(t.value);
        station.clock().advance(t.after);
        surface.handle(0xB0, 7, t.value);
        EXPECT_EQ(sheet.findChild<QLabel*>("lastMIDI")->text(), t.shown);
    }

    // The row does not judge the message: a note is learned on a fader row too, and the same
    // controller learned on a button moves there.
    QTest::mouseClick(midiTag("fader.deckA"), Qt::LeftButton);
    // 0x99 is a note-on on channel 10, here note 36 with velocity 100.
    surface.handle(0x99, 36, 100);
    EXPECT_EQ(midiTag("fader.deckA")->shownText(), "Note 36 · ch 10");
    QTest::mouseClick(midiTag("pad.1"), Qt::LeftButton);
    // A value of 0 is learned like any other. Controller 7 leaves fader.mic for pad.1, just as a
    // learned key moves between actions.
    surface.handle(0xB0, 7, 0);
    EXPECT_EQ(midiTag("pad.1")->shownText(), "CC 7 · ch 1");
    EXPECT_EQ(midiTag("fader.mic")->shownText(), "LEARN");
    EXPECT_TRUE(sheet.row("fader.mic")->findChild<MappingClearButton*>("midiClear")->isHidden());
    // The switch turned off at the start is still off, so learning does not turn MIDI on.
    EXPECT_FALSE(surface.map().midiOn);
}

TEST_F(MappingSheetTest, DoneEndsLearningBeforeItCloses)
{
    // Starts a learn so that Done has one to end. A target left set would take the next message
    // that comes in.
    QTest::mouseClick(midiTag("auto"), Qt::LeftButton);
    QTest::mouseClick(sheet.findChild<QPushButton*>("done"), Qt::LeftButton);
    EXPECT_FALSE(surface.learning());
    // Done runs the callback and no more. Hiding the sheet is left to its owner, which is why it
    // is still visible at the end.
    EXPECT_EQ(closed, 1);
    sheet.reject(); // Esc, or a window closing it, does not close the sheet
    EXPECT_TRUE(sheet.isVisible());
}

TEST_F(MappingSheetTest, ClearAllAndDefaultKeysTouchOnlyTheirBindings)
{
    // Learning a key works with the keyboard switched off, and the file check at the end reads
    // back that clearing the bindings left this switch alone.
    surface.setKeyboardOn(false);
    // The mic action gets F1, the same key that the defaults give to pad.1.
    QTest::mouseClick(keyTag("mic"), Qt::LeftButton);
    type(Qt::Key_F1);
    QTest::mouseClick(midiTag("play"), Qt::LeftButton);
    surface.handle(0x90, 60, 90);

    QTest::mouseClick(sheet.findChild<QPushButton*>("defaultKeys"), Qt::LeftButton);
    const std::map<QString, KeyBinding>& keys = surface.map().keys;
    for (int n = 1; n <= 12; ++n) {
        SCOPED_TRACE(n);
        const QString pad = "pad." + QString::number(n);
        // The key codes from F1 to F12 are consecutive, so pad n takes Key_F1 + n - 1; for pad 3
        // that is F3.
        EXPECT_EQ(keys.at(pad), (KeyBinding{Qt::Key_F1 + n - 1, {}, "F" + QString::number(n)}));
        EXPECT_EQ(keyTag(pad)->shownText(), "F" + QString::number(n));
    }
    EXPECT_EQ(keyTag("play")->shownText(), "Ctrl+Return");
    EXPECT_EQ(keyTag("stop")->shownText(), "Ctrl+.");
    // Unlike learning, loading the defaults does not take a key away from another action, so F1 is
    // now on both mic and pad.1.
    EXPECT_EQ(keyTag("mic")->shownText(), "F1") << "other actions keep their keys, shared or not";
    EXPECT_EQ(midiTag("play")->shownText(), "Note 60 · ch 1");

    QTest::mouseClick(midiTag("stop"), Qt::LeftButton); // learning is left as it is
    QTest::mouseClick(sheet.findChild<QPushButton*>("clearAll"), Qt::LeftButton);
    // Clear all empties both maps but keeps the learn target, and the file holds the empty maps
    // beside the unchanged switches.
    EXPECT_TRUE(surface.map().keys.empty());
    EXPECT_TRUE(surface.map().midi.empty());
    EXPECT_EQ(surface.learning(), Target::midi("stop"));
    const QJsonObject file = controlsFile();
    EXPECT_TRUE(file["keys"].toObject().isEmpty());
    EXPECT_TRUE(file["midi"].toObject().isEmpty());
    EXPECT_EQ(file["keyboardOn"], QJsonValue(false));
    EXPECT_EQ(file["midiOn"], QJsonValue(true));
    EXPECT_EQ(keyTag("pad.1")->shownText(), "SET KEY");
    EXPECT_EQ(midiTag("play")->shownText(), "LEARN");
}

TEST_F(MappingSheetTest, PictureWithSomeBindings)
{
    surface.loadDefaultKeys();
    // Only the first entry spells out its tuple type; the braces after it are converted to the
    // same type.
    for (const auto& [id, status, number] : {std::tuple<const char*, quint8, quint8>{"fader.master", 0xB0, 7},
                                             {"fader.mic", 0xB0, 1},
                                             {"pad.1", 0x99, 36},
                                             {"play", 0x90, 60}}) {
        surface.setLearning(Target::midi(id));
        surface.handle(status, number, 100);
        // Moves past the throttle interval, so each message is shown and the picture ends on the
        // newest one.
        station.clock().advance(0.1);
    }
    // This slot is left learning, so the picture also holds a tag that waits for input.
    QTest::mouseClick(keyTag("auto"), Qt::LeftButton);
    test::saveScreenshot(sheet, "mapping-sheet");
    EXPECT_EQ(keyTag("auto")->shownText(), "PRESS…");
}

TEST(ControlSurfacePanel, FollowsTheSurfaceAndOpensTheSheetUntilDone)
{
    test::ScreenStation station;
    ControlSurface& surface = station.stores().controls;
    ControlSurfacePanel panel(surface);
    panel.resize(420, 200);
    panel.show();
    const QString tail = " MIDI controls mapped. Keys work while " + Brand::displayName() +
                         " is the front app; MIDI works all the time.";
    EXPECT_EQ(panel.findChild<QLabel*>("mappingCounts")->text(), "0 keys and 0" + tail);
    // The program name is a parameter of this function, so the whole sentence can be checked as a
    // literal.
    EXPECT_EQ(
        ControlSurfacePanel::countsText(1, 0, "Quorvane"),
        "1 keys and 0 MIDI controls mapped. Keys work while Quorvane is the front app; MIDI works all the "
        "time.");

    const struct {
        QStringList devices;
        const char* text;
        QColor color;
    } devices[] = {
        {{}, "No MIDI controller connected.", Rack::current().textDim},
        {{"A", "B"}, "MIDI: A, B", Rack::current().green},
    };
    for (const auto& d : devices) {
        SCOPED_TRACE(d.text);
        EXPECT_EQ(ControlSurfacePanel::deviceLine(d.devices), (std::pair<QString, QColor>(d.text, d.color)));
    }
    // The machine may have MIDI devices of its own, so the panel is compared with the line for the
    // surface's list instead of a fixed text.
    EXPECT_EQ(panel.findChild<QLabel*>("midiDevices")->text(),
              ControlSurfacePanel::deviceLine(surface.devices()).first);

    // The switches keep every binding and the file holds the flag after each tap.
    surface.loadDefaultKeys();
    // Fourteen is the twelve pads plus play and stop.
    EXPECT_EQ(panel.findChild<QLabel*>("mappingCounts")->text(), "14 keys and 0" + tail);
    // This is a copy, so it still holds the bindings from before the taps when the live map is
    // compared with it.
    const ControlMap bound = surface.map();
    for (const auto& [key, flag] :
         {std::pair<DAWButton*, const char*>{panel.findChild<DAWButton*>("keysKey"), "keyboardOn"},
          {panel.findChild<DAWButton*>("midiKey"), "midiOn"}}) {
        SCOPED_TRACE(flag);
        // Both switches start on, so the first click turns each off and the second turns it back
        // on. The file is read after each click because every change has to be saved at once.
        for (const bool on : {false, true}) {
            QTest::mouseClick(key, Qt::LeftButton);
            EXPECT_EQ(key->isOn(), on);
            EXPECT_EQ(controlsFile()[flag], QJsonValue(on));
            EXPECT_EQ(surface.map().keys, bound.keys);
        }
    }

    QTest::mouseClick(panel.findChild<QPushButton*>("mapKeys"), Qt::LeftButton);
    ControlMappingSheet* sheet = panel.mappingSheet();
    ASSERT_TRUE(sheet);
    EXPECT_TRUE(sheet->isVisible());
    // Asking again while a sheet is open must return the same one, or two sheets would share one
    // learn target.
    panel.showMapping();
    EXPECT_EQ(panel.mappingSheet(), sheet) << "one sheet at a time";
    // The bindings are cleared through the sheet and the panel's count follows, because both work
    // on one surface.
    sheet->clearAll();
    EXPECT_EQ(panel.findChild<QLabel*>("mappingCounts")->text(), "0 keys and 0" + tail);
    QTest::mouseClick(sheet->findChild<QPushButton*>("done"), Qt::LeftButton);
    // The panel lets go of the sheet at once, although the object may be deleted only later.
    EXPECT_FALSE(panel.mappingSheet());
    QTest::qWait(0);
    // A deleteLater() request can stay queued when no event loop returns, so deferred deletes are
    // delivered by hand before checking that no sheet is left under the panel.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(panel.findChildren<ControlMappingSheet*>().isEmpty());
}

TEST(ControlSurfacePanel, ASheetTakenAwayWithItsScreenLeavesNoLearningBehind)
{
    // A skin change rebuilds every screen and takes an open sheet with it; a target left
    // behind would bind the next key pressed anywhere in the program.
    test::ScreenStation station;
    ControlSurface& surface = station.stores().controls;
    // Held by pointer so the test can destroy the panel while the sheet is open and a slot is
    // learning.
    auto panel = std::make_unique<ControlSurfacePanel>(surface);
    panel->show();
    panel->showMapping();
    QTest::mouseClick(panel->mappingSheet()->row("play")->findChild<MappingTag*>("keyTag"), Qt::LeftButton);
    // Stops here if nothing is learning, as the last check would then pass without showing
    // anything.
    ASSERT_EQ(surface.learning(), Target::key("play"));
    // The open sheet goes with its panel, and the target has to be cleared on the way, because the
    // surface lives on in the station.
    panel.reset();
    EXPECT_FALSE(surface.learning());
}

} // namespace
} // namespace quorvane
