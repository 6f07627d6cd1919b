// The STUDIO tab and its two recorder panels, on a whole station. Takes are WAV files put
// in the recordings folder as the recorder's finished take; the finisher processes them for
// real, and its answer waits for the event loop, so a test acts "while processing" simply by
// acting before it lets the loop run.
#include "ScreenStation.h"
#include "StudioTakes.h"
#include "Screenshots.h"

#include "carts/CartBank.h"
#include "core/Clock.h"
#include "core/Database.h"
#include "library/LibraryStore.h"
#include "playout/PlayoutEngine.h"
#include "scheduling/AutoDJ.h"
#include "support/ScriptedPickers.h"
#include "support/TestSignals.h"
#include "ui/screens/shell/TabScreens.h"
#include "ui/screens/studio/FXPanel.h"
#include "ui/screens/studio/LoadToCartMenu.h"
#include "ui/screens/studio/RecorderPanel.h"
#include "ui/screens/studio/StudioScreen.h"
#include "ui/screens/studio/TakeActions.h"
#include "ui/screens/studio/VoiceTrackPanel.h"
#include "ui/toolkit/RackTheme.h"
#include "voice/MicRecorder.h"
#include "voice/StationIDProductionStore.h"
#include "voice/TakeFinisher.h"
#include "voice/VoiceMonitor.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace quorvane {

// Hands a test the database behind the station's state, so it can run raw SQL on the data the
// stores work with.
struct AppStateTestAccess {
    static Database& db(const AppState& state) { return state.db(); }
};

namespace {

// Gives each test its own station with the production already off. The constructor body runs after
// the members are built, so stores() is ready when productionOff() asks for it.
class StudioTest : public ::testing::Test {
protected:
    StudioTest() { test::productionOff(stores()); }

    const StationStores& stores() { return station.stores(); }

    /// A good take waiting in the recordings folder, as the recorder leaves it.
    QString take(const QString& name = QStringLiteral("Take"))
    {
        // The name is also the file name, so two takes in one test need different names if both
        // files must last. A filed track can point straight at this file, and a second take under
        // the same name would overwrite its audio.
        const QString path = MicRecorder::folder() + QLatin1Char('/') + name + QStringLiteral(".wav");
        // 0.2 s of silence and then 1 s of tone make a file of 1.2 s whose sound starts at 0.2 s.
        // The duration and cue-in checks rest on these two numbers.
        const auto s =
            test::signals::concat(test::signals::silence(0.2, 44100), test::signals::sine(300, 1, 44100));
        EXPECT_TRUE(test::writeWav(path, {s}, 44100));
        // Writing the file is not enough: the panels act on the recorder's finished path, and
        // setting it replaces an earlier one.
        stores().recorder.setFinished(path);
        return path;
    }
    bool waitForFinisher() { return test::waitForFinisher(stores(), 30000); }
    bool waitForFiling() { return test::waitForFiling(stores()); }
    std::vector<Track> filedIn(const QString& category) { return test::filedIn(stores(), category); }
    QString shortDateTime() const
    {
        // The expected text comes from the same function the panels' names are compared with, so a
        // test pins which form a panel picks, not how a date is written. True asks for the form
        // with the date.
        return TakeActions::resolvedName(QString(), QString(), toDateTime(now()), true);
    }
    QString shortTime() const
    {
        return TakeActions::resolvedName(QString(), QString(), toDateTime(now()), false);
    }

    // Declared before the station, so it is in place while the station is built and is destroyed
    // after it.
    SimulatedClock clock{1'800'000'000};
    test::ScreenStation station;
    test::ScriptedPickers pickers;
};

TEST(RecorderPeak, ReadsThePeakAboveTheFloor)
{
    // The floor itself still counts as no signal; a reading needs a level strictly above 0.05.
    EXPECT_EQ(RecorderPanel::peakText(0.05f), "no signal \u2014 speak to check your level");
    // The number fits a scale of 60 dB spread evenly over 0 to 1: 0.051 x 60 - 60 = -56.94, shown
    // as -57. Read as an amplitude, 0.051 would be about -26 dB.
    EXPECT_EQ(RecorderPanel::peakText(0.051f), "peak -57 dB");
    EXPECT_EQ(RecorderPanel::peakText(1), "peak 0 dB");
}

TEST(VoiceTrackTransition, TalkOverRoundsToWholeSeconds)
{
    // Halves round up: 0.5 becomes 1 and 2.5 becomes 3, where rounding to even would give 0 and 2.
    // An overlap that rounds to 0, such as 0.4, is a cut and not a duck of no length.
    const struct {
        float overlap;
        bool cut;
        double seconds;
    } cases[] = {{0, true, 0}, {0.4f, true, 0}, {0.5f, false, 1}, {2.5f, false, 3}, {10, false, 10}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.overlap);
        const Transition t = VoiceTrackPanel::transition(c.overlap);
        EXPECT_EQ(t.kind == Transition::Kind::cut, c.cut);
        // The length and the fade are compared for a duck only; the table's 0 seconds for a cut is
        // just a filler.
        if (!c.cut) {
            EXPECT_EQ(t.kind, Transition::Kind::duck);
            EXPECT_EQ(t.seconds, c.seconds);
            EXPECT_FALSE(t.fadeIn);
        }
    }
}

TEST_F(StudioTest, ABlankNameFilesTheRawTakeAtOnceUnderStationIDs)
{
    RecorderPanel panel(stores(), pickers);
    panel.resize(680, 600);
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    const QString raw = take();
    ASSERT_FALSE(panel.findChild<QWidget*>("saveRow")->isHidden());
    // With the effects off, and the production off from the fixture, Save has nothing to process
    // and goes straight to filing.
    panel.fxSwitch()->setChecked(false);
    // The enum value serves as the row index, so the choices must stand in the order of TrackType.
    panel.findChild<QComboBox*>("typeChoice")->setCurrentIndex(int(TrackType::theme));
    // Spaces and a tab count as blank, so the title falls back to the made-up name with date and
    // time.
    panel.nameField()->setText(QStringLiteral("  \t "));
    QTest::mouseClick(panel.findChild<QPushButton*>("saveButton"), Qt::LeftButton);
    EXPECT_FALSE(stores().takeFinisher.processing()) << "nothing to process: filed at once";
    // The event loop has not run since the click, so the worker's answer can't have arrived. Until
    // it does, the library has no row and the recorder keeps the take.
    EXPECT_TRUE(filedIn("Station IDs").empty()) << "its silence is measured off the main thread";
    EXPECT_EQ(stores().recorder.finished(), raw);
    ASSERT_TRUE(waitForFiling());
    auto filed = filedIn("Station IDs");
    ASSERT_EQ(filed.size(), 1u);
    EXPECT_EQ(filed[0].title, "Station ID " + shortDateTime());
    // The raw file is filed where it stands, with no copy made.
    EXPECT_EQ(filed[0].path, raw);
    EXPECT_EQ(filed[0].type, TrackType::theme);
    EXPECT_NEAR(filed[0].duration, 1.2, 0.05);
    // The cue-in skips the leading silence, while the duration above still covers the whole file.
    EXPECT_NEAR(filed[0].cueIn, 0.2, 0.05);
    // Filing clears what belonged to this take, the name and the save row, but keeps the type and
    // the effects switch for the next one.
    EXPECT_EQ(panel.nameField()->text(), "");
    EXPECT_FALSE(stores().recorder.finished());
    EXPECT_TRUE(panel.findChild<QWidget*>("saveRow")->isHidden());
    EXPECT_EQ(panel.findChild<QComboBox*>("typeChoice")->currentIndex(), int(TrackType::theme));
    EXPECT_FALSE(panel.fxSwitch()->isChecked());

    take(QStringLiteral("Second"));
    panel.nameField()->setText(QStringLiteral(" Morning ID "));
    QTest::mouseClick(panel.findChild<QPushButton*>("saveButton"), Qt::LeftButton);
    ASSERT_TRUE(waitForFiling());
    filed = filedIn("Station IDs");
    ASSERT_EQ(filed.size(), 2u);
    EXPECT_EQ(filed[0].categoryID, filed[1].categoryID) << "the category is made once";
    int topLevel = 0;
    // Counts by name because filedIn() compares path text, and a second category of the same name
    // would match it too.
    for (const auto& c : stores().library.topLevelCategories())
        topLevel += c.name == "Station IDs";
    EXPECT_EQ(topLevel, 1);
}

TEST_F(StudioTest, WhileProcessingOnlyStopAndDiscardWorkAndADiscardFilesNothing)
{
    RecorderPanel panel(stores(), pickers);
    panel.show();
    take();
    // The effects switch is left as the panel sets it, and that is enough to make Save start the
    // finisher.
    QTest::mouseClick(panel.findChild<QPushButton*>("saveButton"), Qt::LeftButton);
    ASSERT_TRUE(stores().takeFinisher.processing());
    EXPECT_EQ(panel.statusLine()->text(), "Processing voice\u2026");
    EXPECT_FALSE(panel.previewButton()->isEnabled());
    EXPECT_FALSE(panel.findChild<QPushButton*>("saveButton")->isEnabled());
    EXPECT_FALSE(panel.loadMenu()->isEnabled());
    EXPECT_TRUE(panel.findChild<QPushButton*>("takeStopButton")->isEnabled());
    EXPECT_TRUE(panel.findChild<QPushButton*>("discardButton")->isEnabled());
    // Discards while the answer is still due. The finisher then ends its work, and that late
    // answer must not bring the take back or file it.
    QTest::mouseClick(panel.findChild<QPushButton*>("discardButton"), Qt::LeftButton);
    ASSERT_TRUE(waitForFinisher());
    // Runs whatever the finisher's end has queued, so a wrong filing would have its chance to
    // start before the library is checked.
    QApplication::processEvents();
    EXPECT_TRUE(filedIn("Station IDs").empty());
    EXPECT_FALSE(stores().recorder.finished());
}

TEST_F(StudioTest, PreviewThenSaveProcessesOnce)
{
    RecorderPanel panel(stores(), pickers);
    panel.show();
    take();
    QTest::mouseClick(panel.previewButton(), Qt::LeftButton);
    ASSERT_TRUE(stores().takeFinisher.processing());
    ASSERT_TRUE(waitForFinisher());
    // Asserted because the next line reads through the cache, which is empty until a job has
    // succeeded.
    ASSERT_TRUE(stores().takeFinisher.cache());
    const QString processed = stores().takeFinisher.cache()->out;
    // The preview opens the processed file some time after the finisher is done, so its path is
    // polled for and not read at once.
    EXPECT_TRUE(QTest::qWaitFor([&] { return panel.preview().path() == processed; }, 5000));
    QTest::mouseClick(panel.findChild<QPushButton*>("saveButton"), Qt::LeftButton);
    // Read straight after the click: a second job would still be waiting for the event loop and
    // would show here.
    EXPECT_FALSE(stores().takeFinisher.processing()) << "the cached result is reused";
    ASSERT_TRUE(waitForFiling());
    const auto filed = filedIn("Station IDs");
    ASSERT_EQ(filed.size(), 1u);
    // The library row points at the processed file, not at the raw take.
    EXPECT_EQ(filed[0].path, processed);
    EXPECT_FALSE(panel.preview().holdsPlayer()) << "saving ends the preview";
}

TEST_F(StudioTest, ANewerTakeSurvivesAnOlderAnswer)
{
    RecorderPanel panel(stores(), pickers);
    panel.show();
    take(QStringLiteral("Old"));
    panel.nameField()->setText("Old one");
    QTest::mouseClick(panel.findChild<QPushButton*>("saveButton"), Qt::LeftButton);
    // Replaces the finished take before the loop runs, so the answer for the old one comes back
    // when the recorder already holds another path. That answer must be dropped: filing it would
    // also clear the newer take and the typed name.
    const QString newer = take(QStringLiteral("New"));
    ASSERT_TRUE(waitForFinisher());
    QApplication::processEvents();
    EXPECT_TRUE(filedIn("Station IDs").empty());
    EXPECT_EQ(stores().recorder.finished(), newer);
    EXPECT_EQ(panel.nameField()->text(), "Old one");
}

TEST_F(StudioTest, APanelGoneWhileProcessingStillFilesTheTake)
{
    // Built on the heap so the test can destroy it in the middle of the work.
    auto* panel = new RecorderPanel(stores(), pickers);
    panel->show();
    take();
    panel->nameField()->setText(QStringLiteral("Gone"));
    QTest::mouseClick(panel->findChild<QPushButton*>("saveButton"), Qt::LeftButton);
    ASSERT_TRUE(stores().takeFinisher.processing());
    // The loop has not run yet, so the answer arrives with no panel left. The typed name must have
    // travelled with the job, and filing must go on without the widget.
    delete panel;
    ASSERT_TRUE(waitForFinisher());
    ASSERT_TRUE(waitForFiling());
    const auto filed = filedIn("Station IDs");
    ASSERT_EQ(filed.size(), 1u);
    EXPECT_EQ(filed[0].title, "Gone");
    EXPECT_FALSE(stores().recorder.finished());
}

TEST_F(StudioTest, APadThatCannotReadTheFileKeepsItsNameAndTheTakeStays)
{
    RecorderPanel panel(stores(), pickers);
    panel.show();
    // With the effects off, loading a pad needs no processing, so the checks can follow each call
    // without a wait.
    panel.fxSwitch()->setChecked(false);
    // Gives the pad a name first, so a load that renames it before reading the file would be
    // noticed.
    stores().carts.setName(3, QStringLiteral("Old pad"));
    const QString bad = MicRecorder::folder() + QStringLiteral("/Broken.wav");
    QFile file(bad);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The bytes carry no WAV header, so the file exists and has a size but can't be decoded.
    file.write(QByteArray(4000, 'x'));
    file.close();
    stores().recorder.setFinished(bad);
    panel.nameField()->setText(QStringLiteral("Top of hour"));
    panel.loadOntoCart(3);
    EXPECT_EQ(stores().carts.cart(3).name, "Old pad");
    // A failed load changes nothing the operator would have to do again: the pad, the take and the
    // typed name all stay, and the reason goes to the engine's status.
    EXPECT_EQ(stores().recorder.finished(), bad);
    EXPECT_EQ(panel.nameField()->text(), "Top of hour");
    EXPECT_EQ(stores().engine.status(), "Cart: can't read that audio file");

    const QString good = take();
    // The name typed before the failure is still in the field and now goes to the pad. Only a load
    // that works lets the take go and clears the field.
    panel.loadOntoCart(3);
    EXPECT_EQ(stores().carts.cart(3).name, "Top of hour");
    EXPECT_EQ(stores().carts.cart(3).path, good);
    EXPECT_FALSE(stores().recorder.finished());
    EXPECT_EQ(panel.nameField()->text(), "");
}

TEST_F(StudioTest, ARefusedLibraryRowKeepsTheTakeAndSaysSo)
{
    // The trigger aborts inserts into the tracks table alone, so other tables still accept rows
    // and the failure falls on the track itself.
    ASSERT_TRUE(
        AppStateTestAccess::db(station.state())
            .exec("CREATE TRIGGER refuse BEFORE INSERT ON tracks BEGIN SELECT RAISE(ABORT, 'full'); END",
                  {}));
    RecorderPanel recorder(stores(), pickers);
    VoiceTrackPanel voice(stores());
    // Both panels share the one recorder, so the take the first fails to file is the same one the
    // second tries next.
    for (QWidget* panel : {static_cast<QWidget*>(&recorder), static_cast<QWidget*>(&voice)}) {
        panel->resize(680, 700);
        panel->show();
    }
    recorder.fxSwitch()->setChecked(false);
    voice.fxSwitch()->setChecked(false);
    const QString raw = take();
    recorder.nameField()->setText("Kept");
    QTest::mouseClick(recorder.findChild<QPushButton*>("saveButton"), Qt::LeftButton);
    // The refusal comes only after the silence has been measured, so the test waits for the
    // message. waitForFiling() would run to its limit, because a refused take is never released.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return recorder.statusLine()->text() == "Couldn't add the station ID to the library."; },
        10'000));
    EXPECT_EQ(stores().recorder.finished(), raw);
    EXPECT_EQ(recorder.nameField()->text(), "Kept");
    EXPECT_EQ(recorder.statusLine()->text(), "Couldn't add the station ID to the library.");

    voice.nameField()->setText("Link");
    QTest::mouseClick(voice.findChild<QPushButton*>("insertButton"), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return voice.statusLine()->text() == "Couldn't add the voice track to the library."; },
        10'000));
    // A voice track that got no library row must not reach the queue either.
    EXPECT_TRUE(stores().dj.queue().empty());
    EXPECT_EQ(stores().recorder.finished(), raw);
    EXPECT_EQ(voice.nameField()->text(), "Link");
    EXPECT_EQ(voice.statusLine()->text(), "Couldn't add the voice track to the library.");
}

TEST_F(StudioTest, RecordForgetsTheProcessedTakeAndStopsThePreviewButNotTheMonitor)
{
    VoiceTrackPanel panel(stores());
    const QString raw = take();
    panel.preview().play(raw);
    ASSERT_TRUE(panel.preview().holdsPlayer());
    // A hand-made cache entry stands in for an earlier run of the finisher, so there is something
    // to forget without processing anything.
    stores().takeFinisher.setCache(TakeFinisher::Cache{raw, std::nullopt, std::nullopt, raw});
    stores().takeFinisher.setMessage(QStringLiteral("Processing failed: old"));
    // The text given to stop() stays as the monitor's status. It serves as a marker, as a Record
    // that stopped the monitor again could replace it.
    stores().voiceMonitor.stop(QStringLiteral("Monitor note"));
    panel.setPosition(0);
    QTest::mouseClick(panel.findChild<QPushButton*>("recordButton"), Qt::LeftButton);
    EXPECT_FALSE(panel.preview().holdsPlayer());
    EXPECT_FALSE(stores().takeFinisher.cache());
    EXPECT_EQ(stores().takeFinisher.message(), "");
    EXPECT_EQ(stores().voiceMonitor.status(), "Monitor note");
    EXPECT_EQ(stores().recorder.finished(), raw) << "an earlier take stays until a new one is kept";
    EXPECT_EQ(panel.position(), 0);
    // Ends whatever recording the click began before the fixture takes the station down.
    stores().recorder.stopRecording();
}

TEST_F(StudioTest, HidingWhileIdleStopsTheMonitor)
{
    RecorderPanel panel(stores(), pickers);
    panel.show();
    // The status line shows the monitor's text here, as neither the recorder nor the finisher has
    // anything to report.
    stores().voiceMonitor.stop(QStringLiteral("Something to say"));
    EXPECT_EQ(panel.statusLine()->text(), "Something to say");
    // Hiding the panel must clear the text as well as leave the monitor off, so an old note is not
    // there when the panel returns.
    panel.hide();
    EXPECT_EQ(stores().voiceMonitor.status(), "");
    EXPECT_FALSE(stores().voiceMonitor.isOn());
}

class VoiceTrackTest : public StudioTest {
protected:
    // Replaces the whole queue with n songs. They are numbered from 1 like the place names, so
    // "Song 10" sits at index 9 and "After 10." means insert at index 10.
    void queue(int n)
    {
        std::vector<QueueItem> items;
        for (int i = 1; i <= n; ++i) {
            QueueItem item;
            item.track.id = 1000 + i;
            item.track.title = QStringLiteral("Song %1").arg(i);
            item.track.path = QStringLiteral("/music/%1.mp3").arg(i);
            item.track.duration = 180;
            // Marks the songs as automatic, which an inserted voice track is not.
            item.isAuto = true;
            items.push_back(item);
        }
        stores().dj.setQueue(items);
    }
    QStringList places(const VoiceTrackPanel& panel)
    {
        QStringList out;
        for (int i = 0; i < panel.findChild<QComboBox*>("placeChoice")->count(); ++i)
            out << panel.findChild<QComboBox*>("placeChoice")->itemText(i);
        return out;
    }
};

TEST_F(VoiceTrackTest, PlacesFollowTheQueue)
{
    VoiceTrackPanel panel(stores());
    panel.fxSwitch()->setChecked(false);
    // An empty queue still offers one place, index 0, so a voice track can always be inserted.
    EXPECT_EQ(places(panel), QStringList({"Right after the song on air"}));
    EXPECT_EQ(panel.findChild<QLabel*>("beforeLabel")->text(), "(nothing on air)");
    EXPECT_EQ(panel.findChild<QLabel*>("afterLabel")->text(), "(end of queue)");
    take();
    QTest::mouseClick(panel.findChild<QPushButton*>("insertButton"), Qt::LeftButton);
    ASSERT_TRUE(waitForFiling());
    ASSERT_EQ(stores().dj.queue().size(), 1u);
    const QueueItem& only = stores().dj.queue()[0];
    EXPECT_EQ(only.track.title, "Voice Track " + shortTime());
    EXPECT_EQ(only.source, "Voice Track");
    EXPECT_FALSE(only.isAuto);
    EXPECT_EQ(only.track.type, TrackType::voice);
    // With the overlap left alone, the panel inserts a duck of 3 seconds.
    EXPECT_EQ(only.transition.kind, Transition::Kind::duck);
    EXPECT_EQ(only.transition.seconds, 3.0);
    EXPECT_TRUE(only.plannedStart) << "the queue was re-timed";
    EXPECT_EQ(filedIn("Voice Tracks").size(), 1u);

    queue(12);
    // Twelve songs give 11 places and not 13: the one after the song on air, and one after each of
    // the first ten songs.
    EXPECT_EQ(places(panel).size(), 11);
    EXPECT_EQ(places(panel)[10], "After 10. Song 10");
    panel.findChild<QComboBox*>("placeChoice")->setCurrentIndex(10);
    EXPECT_EQ(panel.findChild<QLabel*>("beforeLabel")->text(), "Song 10");
    EXPECT_EQ(panel.findChild<QLabel*>("afterLabel")->text(), "Song 11");
    take(QStringLiteral("Tenth"));
    panel.nameField()->setText("Link ten");
    QTest::mouseClick(panel.findChild<QPushButton*>("insertButton"), Qt::LeftButton);
    ASSERT_TRUE(waitForFiling());
    ASSERT_EQ(stores().dj.queue().size(), 13u);
    // Place 10 becomes queue index 10: songs 1 to 10 keep indexes 0 to 9, and Song 11 moves from
    // index 10 to 11.
    EXPECT_EQ(stores().dj.queue()[10].track.title, "Link ten");
    EXPECT_EQ(stores().dj.queue()[11].track.title, "Song 11");
    EXPECT_EQ(panel.position(), 10) << "the place stays";

    panel.setPosition(3);
    queue(2);
    // Place 3 no longer exists in a queue of two, so the position drops to 2, the end of the
    // queue.
    EXPECT_EQ(panel.position(), 2);
    EXPECT_EQ(panel.findChild<QLabel*>("beforeLabel")->text(), "Song 2");
    EXPECT_EQ(panel.findChild<QLabel*>("afterLabel")->text(), "(end of queue)");
}

TEST_F(VoiceTrackTest, AQueueThatShrankWhileProcessingGetsTheVoiceTrackAtItsEnd)
{
    VoiceTrackPanel panel(stores());
    queue(5);
    panel.setPosition(4);
    take();
    QTest::mouseClick(panel.findChild<QPushButton*>("insertButton"), Qt::LeftButton);
    ASSERT_TRUE(stores().takeFinisher.processing());
    // The place was chosen as 4 in a queue of five, and only one song is left when the answer
    // comes. Inserting at 4 would be out of range, so the voice track goes to the end, index 1.
    queue(1);
    ASSERT_TRUE(waitForFinisher());
    ASSERT_TRUE(waitForFiling());
    ASSERT_EQ(stores().dj.queue().size(), 2u);
    EXPECT_EQ(stores().dj.queue()[1].source, "Voice Track");
}

TEST_F(VoiceTrackTest, ABlankPadNameIsVoiceAndTheShortTime)
{
    VoiceTrackPanel panel(stores());
    panel.fxSwitch()->setChecked(false);
    const QString raw = take();
    panel.loadOntoCart(20);
    // Pads use the prefix "Voice " where the library title uses "Voice Track ", both followed by
    // the short time.
    EXPECT_EQ(stores().carts.cart(20).name, "Voice " + shortTime());
    EXPECT_EQ(stores().carts.cart(20).path, raw);
    EXPECT_TRUE(filedIn("Voice Tracks").empty()) << "a pad gets the file alone";
}

TEST_F(StudioTest, TheScreenSplitsItsRoomAndEnlargesItsKeys)
{
    StudioScreen screen(stores(), nullptr, &pickers);
    screen.resize(1360, 840);
    screen.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&screen));
    // At 1360 x 840 the two recorder panels take half the width each, 680, and 40 % of the height,
    // 336. The effects below get the other 504 over the full width.
    EXPECT_EQ(screen.findChild<RecorderPanel*>("recorder")->geometry(), QRect(0, 0, 680, 336));
    EXPECT_EQ(screen.findChild<VoiceTrackPanel*>("voiceTrack")->geometry(), QRect(680, 0, 680, 336));
    EXPECT_EQ(screen.findChild<FXPanel*>("effects")->geometry(), QRect(0, 336, 1360, 504));
    // Neither 1001 / 2 nor 40 % of 777 is a whole number, so the rounded parts must still add up
    // with no gap or overlap.
    screen.resize(1001, 777);
    QApplication::processEvents();
    EXPECT_EQ(screen.findChild<RecorderPanel*>("recorder")->width() +
                  screen.findChild<VoiceTrackPanel*>("voiceTrack")->width(),
              1001);
    // QRect::right() is left + width - 1, so 1000 is the last column of a screen 1001 wide.
    EXPECT_EQ(screen.findChild<VoiceTrackPanel*>("voiceTrack")->geometry().right(), 1000);
    EXPECT_EQ(screen.findChild<RecorderPanel*>("recorder")->height() +
                  screen.findChild<FXPanel*>("effects")->height(),
              777);

    // The same key outside the screen is 1.2 times smaller.
    RecorderPanel elsewhere(stores(), pickers);
    const QSize inside =
        screen.findChild<RecorderPanel*>("recorder")->findChild<QPushButton*>("discardButton")->sizeHint();
    const QSize outside = elsewhere.findChild<QPushButton*>("discardButton")->sizeHint();
    // Six pixels come off both sizes before they are compared, so only the rest has to grow by
    // 1.2. The tolerance covers rounding to whole pixels.
    EXPECT_NEAR(double(inside.height() - 6) / (outside.height() - 6), 1.2, 0.08);
    EXPECT_NEAR(double(inside.width() - 6) / (outside.width() - 6), 1.2, 0.08);
}

TEST_F(StudioTest, TheStudioTabAndScreenshots)
{
    RackTheme::apply(*qApp);
    std::unique_ptr<QWidget> tab(TabScreens::make(AppTab::studio, stores(), nullptr));
    ASSERT_TRUE(qobject_cast<StudioScreen*>(tab.get()));
    // Destroys the tab's screen before the next is built, so two of them never work on the same
    // stores at once.
    tab.reset();
    StudioScreen screen(stores(), nullptr, &pickers);
    screen.resize(1360, 840);
    screen.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&screen));
    test::saveScreenshot(screen, QStringLiteral("studio"));
    take();
    // Lets the screen react to the new take before the second picture is grabbed.
    QApplication::processEvents();
    test::saveScreenshot(screen, QStringLiteral("studio-take"));
}

} // namespace
} // namespace quorvane
