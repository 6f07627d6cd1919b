// The cart recorder sheet on a whole station. Takes are WAV files put in the recordings
// folder as the recorder's finished take; the finisher runs the real voice chain, and its
// answer waits for the event loop, so a test acts "while processing" by acting before it
// lets the loop run.
#include "FaderDrag.h"
#include "FindPart.h"
#include "ScreenStation.h"
#include "Screenshots.h"

#include "carts/AudioTrim.h"
#include "carts/CartBank.h"
#include "carts/CuePlayer.h"
#include "core/Database.h"
#include "core/UserDefaults.h"
#include "support/ScriptedPickers.h"
#include "support/TestSignals.h"
#include "ui/screens/carts/CartProductionSection.h"
#include "ui/screens/carts/CartRecorderSheet.h"
#include "ui/screens/carts/CartRecorderState.h"
#include "ui/screens/carts/CartTrimSection.h"
#include "ui/screens/carts/CartVoiceSection.h"
#include "ui/screens/studio/ProductionElementRow.h"
#include "ui/screens/studio/ProductionSection.h"
#include "ui/toolkit/DAWButton.h"
#include "ui/toolkit/RackTheme.h"
#include "ui/toolkit/VFader.h"
#include "voice/MicRecorder.h"
#include "voice/StationIDProductionStore.h"
#include "voice/TakeFinisher.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QSlider>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace quorvane {

// Lets storedName() query the database directly, so a test sees what was written and not what the
// bank holds in memory. It stands outside the unnamed namespace, where a declaration elsewhere in
// quorvane can name it.
struct AppStateTestAccess {
    static Database& db(const AppState& state) { return state.db(); }
};

namespace {

using State = CartRecorderState;
using Times = AudioAnalyzer::Times;

TEST(CartRecorderRules, EffectiveSwitchesOutOnlyTheKeyedParts)
{
    // Starts from values that must come through or be overruled: the disabled chain has to be
    // enabled, while normalize, the reverb and the delay have to stay as they are whatever the
    // keys say.
    VoiceFXSettings start;
    start.enabled = false;
    start.normalize = false;
    start.reverbOn = true;
    start.delayMs = 300;
    struct Case {
        bool noise, radio, boost;
    };
    for (const Case c : {Case{true, true, true}, Case{false, true, true}, Case{true, false, true},
                         Case{true, true, false}, Case{false, false, false}}) {
        SCOPED_TRACE(testing::Message() << c.noise << c.radio << c.boost);
        const VoiceFXSettings e = State::effective(start, c.noise, c.radio, c.boost);
        VoiceFXSettings want = start;
        want.enabled = true;
        // The comma joins both assignments under the one condition. With the part off, noise
        // reduction goes to 0 and the low cut to 40, not 0.
        if (!c.noise)
            want.noiseReduction = 0, want.lowCutHz = 40;
        if (!c.radio)
            want.bassDB = want.warmthDB = want.mudCutDB = want.presenceDB = want.airDB = 0;
        if (!c.boost)
            want.compression = want.voiceBoostDB = 0;
        // Compares the complete settings, so a field changed by mistake fails the test even though
        // no line names it.
        EXPECT_EQ(e, want);
    }
}

TEST(CartRecorderRules, AutoTrimLeadsInAndTailsOutInsideTheFile)
{
    struct Case {
        std::optional<Times> times;
        double start, end;
    };
    // The start moves 0.05 s ahead of the sound and the end 0.15 s behind it, both held inside the
    // file: 0.03 gives 0 and 4.2 gives 4.35, while 4.9 would give 5.05 and stops at 5. An end of 0
    // or no result at all keeps the file to its end.
    for (const Case& c : {Case{Times{5, 0.03, 4.2}, 0, 4.35}, Case{Times{5, 1.0, 4.9}, 0.95, 5.0},
                          Case{Times{5, 0.5, 0}, 0.45, 5.0}, Case{std::nullopt, 0, 5.0}}) {
        const auto p = State::autoTrim(c.times, 5);
        EXPECT_NEAR(p.start, c.start, 1e-9);
        EXPECT_NEAR(p.end, c.end, 1e-9);
    }
    // A threshold of 0 counts as not set and becomes -50; another value is used as it is.
    EXPECT_EQ(State::thresholdDB(0), -50);
    EXPECT_EQ(State::thresholdDB(-42), -42);
}

TEST(CartRecorderRules, TrimPointsStayApartInsideTheFile)
{
    // The points stay at least 0.1 s apart: a start of 3.0 against an end of 2.0 becomes 1.9. The
    // file's limits come before the gap: against an end of 0.05 the start stops at 0, and behind a
    // start of 4.95 the end stops at 5.
    EXPECT_NEAR(State::clampedStart(3.0, 2.0), 1.9, 1e-9);
    EXPECT_EQ(State::clampedStart(0.5, 0.05), 0);
    EXPECT_EQ(State::clampedStart(1.0, 2.0), 1.0);
    EXPECT_NEAR(State::clampedEnd(2.0, 1.0, 5), 2.1, 1e-9);
    EXPECT_EQ(State::clampedEnd(4.95, 4.0, 5), 5);
    EXPECT_EQ(State::clampedEnd(1.0, 3.0, 5), 3.0);
    // A slider never gets a range below 0.1 s, so even an empty take leaves it some travel.
    EXPECT_EQ(State::sliderRange(0.05), 0.1);
    EXPECT_EQ(State::sliderRange(0), 0.1);
    EXPECT_EQ(State::sliderRange(4), 4);
}

TEST(CartRecorderRules, Texts)
{
    EXPECT_EQ(State::title(0), "RECORD ONTO PAD 1 \u00B7 PAGE 1");
    // Twelve pads make a page: slot 13 divided by 12 is 1, so page 2, and the last slot of page 12
    // is 143.
    EXPECT_EQ(State::title(13), "RECORD ONTO PAD 14 \u00B7 PAGE 2");
    EXPECT_EQ(State::title(143), "RECORD ONTO PAD 144 \u00B7 PAGE 12");
    EXPECT_EQ(State::saveTitle(143), "Save to Pad 144");
    EXPECT_EQ(State::elapsed(0), "00:00");
    // Seconds are cut off, not rounded, so 75.9 still reads 01:15. Minutes run on past the hour:
    // 3725 s is 62 minutes and 5 seconds.
    EXPECT_EQ(State::elapsed(75.9), "01:15");
    EXPECT_EQ(State::elapsed(125.4), "02:05");
    EXPECT_EQ(State::elapsed(3725), "62:05");
    EXPECT_EQ(State::trimHeader(0.5, 4.25, 5), "TRIM \u00B7 3.8 s of 5.0 s");
    // Points that have crossed during a drag show a length of zero instead of minus two seconds.
    EXPECT_EQ(State::trimHeader(3, 1, 5), "TRIM \u00B7 0.0 s of 5.0 s");
    EXPECT_EQ(State::padName(QString(), 0), "Voice 1");
    // A name of nothing but white space counts as blank. Any other name is kept as typed, spaces
    // at its ends included.
    EXPECT_EQ(State::padName(QStringLiteral(" \t "), 13), "Voice 14");
    EXPECT_EQ(State::padName(QStringLiteral("  News in  "), 13), "  News in  ");
}

class CartRecorderTest : public ::testing::Test {
protected:
    CartRecorderTest()
    {
        // Stores a switched-off production before each test, so that the runs start from a known
        // setting and not from the store's default.
        StationIDProduction off;
        off.enabled = false;
        stores().stationIDProduction.setProduction(off);
    }

    const StationStores& stores() { return station.stores(); }

    /// A take with 0.3 s of silence at each end and a 2 s pause between two tones.
    QString take(const QString& name = QStringLiteral("Take"))
    {
        namespace sig = test::signals;
        // The file lies in the recordings folder, as a real take would. A second take of the same
        // name overwrites the first.
        const QString path = MicRecorder::folder() + QLatin1Char('/') + name + QStringLiteral(".wav");
        // Adds up to 4.6 s: 0.3 of silence, a 1 s tone, the 2 s pause, another 1 s tone and 0.3 of
        // silence.
        const auto s =
            sig::concat(sig::concat(sig::concat(sig::silence(0.3, 44100), sig::sine(300, 1, 44100)),
                                    sig::concat(sig::silence(2, 44100), sig::sine(300, 1, 44100))),
                        sig::silence(0.3, 44100));
        EXPECT_TRUE(test::writeWav(path, {s}, 44100));
        // Makes the file the finished take but starts no run. A test calls process() itself or
        // presses a key that does.
        stores().recorder.setFinished(path);
        return path;
    }
    std::unique_ptr<CartRecorderSheet> sheet(int slot)
    {
        auto made = std::make_unique<CartRecorderSheet>(stores(), pickers, slot, [this] { ++closes; });
        made->show();
        return made;
    }
    /// A one-second tone as the recorder's finished take, for tests that only count runs.
    QString shortTake()
    {
        const QString path = MicRecorder::folder() + QStringLiteral("/Short.wav");
        EXPECT_TRUE(test::writeWav(path, {test::signals::sine(300, 1, 44100)}, 44100));
        stores().recorder.setFinished(path);
        return path;
    }
    static bool processed(const CartRecorderSheet& sheet)
    {
        // Waits for the newest run's file and nothing more. An older run may still be going in the
        // finisher or on the worker, which settled() and idle() are there for.
        return QTest::qWaitFor([&] { return bool(sheet.state().processed); }, 30000);
    }
    /// Waits until the sheet's worker has answered every job.
    static bool idle(const CartRecorderSheet& sheet)
    {
        return QTest::qWaitFor([&] { return sheet.state().working == 0; }, 30000);
    }
    /// Waits until the finisher is idle and the newest run has shown its file.
    bool settled(const CartRecorderSheet& sheet)
    {
        return QTest::qWaitFor([&] { return !stores().takeFinisher.processing() && sheet.state().processed; },
                               30000);
    }
    static void choosePreset(const CartVoiceSection& voice, const QString& title)
    {
        for (QAction* a : voice.findChild<QMenu*>("presetMenu")->actions())
            if (a->text() == title) {
                // Triggers the action without opening the menu, which would run an event loop of
                // its own. It leaves the loop at once, so nothing of the menu is touched after the
                // action has had its effect.
                a->trigger();
                return;
            }
        ADD_FAILURE() << "no preset " << title.toStdString();
    }
    /// Opens a production row's menu as the operator does and picks the item with that text.
    static void pick(ProductionElementRow* row, const QString& text)
    {
        // Sent by hand because the menu is never really shown; a row that fills or updates its
        // items on opening does so here, before they are read.
        Q_EMIT row->findChild<QMenu*>("elementMenu")->aboutToShow();
        for (QAction* a : row->findChild<QMenu*>("elementMenu")->actions())
            if (a->text() == text) {
                a->trigger();
                return;
            }
        ADD_FAILURE() << "no item " << text.toStdString();
    }
    /// Clicks a switch on its lamp, where the operator does: the row past its label is blank,
    /// and under the program's style sheet a click there misses the switch.
    static void toggle(QCheckBox* box)
    {
        // Six pixels from the left edge, at half height, is inside the lamp. mouseClick() without
        // a position would aim at the middle of the row.
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
    }
    QString storedName(int slot)
    {
        // Empty both for a slot without a row and for a stored empty name.
        const auto names = AppStateTestAccess::db(station.state())
                               .query("SELECT name FROM carts WHERE slot = ?", {slot},
                                      [](const DBRow& r) { return r.text(0); });
        return names.empty() ? QString() : names.front();
    }

    test::ScreenStation station;
    test::ScriptedPickers pickers;
    int closes = 0;
};

TEST_F(CartRecorderTest, AProcessedTakeIsTrimmedNamedAndSavedOntoThePad)
{
    const auto s = sheet(13);
    EXPECT_EQ(test::part<QLabel>(*s, "recorderTitle")->text(), "RECORD ONTO PAD 14 \u00B7 PAGE 2");
    EXPECT_TRUE(test::part<QPushButton>(*s, "save")->text().endsWith("Save to Pad 14"));
    EXPECT_FALSE(test::part<CartTrimSection>(*s, "trimSection")->isVisible());
    EXPECT_FALSE(test::part<QPushButton>(*s, "save")->isEnabled());
    take();
    s->process();
    // process() returns before there is a result, and the event loop has not run since, so this
    // sees the sheet in the middle of its work.
    EXPECT_FALSE(test::part<QPushButton>(*s, "save")->isEnabled()) << "processing";
    ASSERT_TRUE(processed(*s));
    const State& st = s->state();
    EXPECT_TRUE(test::part<CartTrimSection>(*s, "trimSection")->isVisible());
    EXPECT_TRUE(test::part<QPushButton>(*s, "save")->isEnabled());
    const auto points = State::autoTrim(AudioAnalyzer::detectSilence(*st.processed, -50), st.length);
    EXPECT_EQ(st.trimStart, points.start);
    EXPECT_EQ(st.trimEnd, points.end);
    // The take opens with 0.3 s of silence and the trim leaves a lead-in of 0.05 s, so the start
    // should be near 0.25 s.
    EXPECT_GT(st.trimStart, 0.1) << "the silent lead-in is trimmed";
    // The sliders count in milliseconds and the state in seconds.
    EXPECT_EQ(test::part<QSlider>(*s, "trimStart")->value(), std::lround(st.trimStart * 1000));
    EXPECT_EQ(test::part<QSlider>(*s, "trimEnd")->maximum(), std::lround(st.length * 1000));

    // A slash cannot stand in a file name and the spaces at the ends do not belong in one. The pad
    // and the database keep the name as typed, while the file is called "News-in" followed by a
    // number.
    QTest::keyClicks(test::part<QLineEdit>(*s, "padName"), QStringLiteral(" News/in "));
    QTest::mouseClick(test::part<QPushButton>(*s, "save"), Qt::LeftButton);
    EXPECT_FALSE(test::part<QPushButton>(*s, "save")->isEnabled()) << "the trim runs on the worker";
    EXPECT_EQ(closes, 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return closes == 1; }, 30000));
    const Cart& pad = stores().carts.cart(13);
    EXPECT_EQ(pad.name, " News/in ");
    EXPECT_EQ(storedName(13), " News/in ");
    const QFileInfo file(pad.path);
    EXPECT_EQ(file.absolutePath(), QFileInfo(MicRecorder::folder()).absoluteFilePath());
    const auto match =
        QRegularExpression(QStringLiteral("^Cart - News-in (\\d+)\\.caf$")).match(file.fileName());
    ASSERT_TRUE(match.hasMatch()) << file.fileName().toStdString();
    EXPECT_GT(match.captured(1).toLongLong(), 0);
    // The saved file holds the part between the trim points, not the whole processed take.
    EXPECT_NEAR(AudioTrim::duration(pad.path), st.trimEnd - st.trimStart, 0.02);
    EXPECT_FALSE(stores().recorder.finished());
    EXPECT_FALSE(stores().takeFinisher.cache());
}

TEST_F(CartRecorderTest, NoDeadAirShortensTheLongPause)
{
    const auto s = sheet(0);
    take();
    // Set directly in the state, which starts no run, so the process() below is the first and the
    // one that counts.
    s->state().tighten = false;
    s->process();
    ASSERT_TRUE(processed(*s));
    // Copied, because the second run overwrites the length. The 2 s pause shortened to 0.4 s makes
    // the difference of 1.6 s.
    const double loose = s->state().length;
    s->state().tighten = true;
    s->process();
    ASSERT_TRUE(processed(*s));
    EXPECT_NEAR(loose - s->state().length, 1.6, 0.1);
}

TEST_F(CartRecorderTest, OnlyTheNewestRunShowsItsFile)
{
    const auto s = sheet(0);
    take();
    s->process(); // tightened, so its last step runs longest
    s->state().tighten = false;
    // Started with no event loop in between, so the first run cannot have answered yet and both
    // are under way together.
    s->process();
    ASSERT_TRUE(processed(*s));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !stores().takeFinisher.processing(); }, 30000));
    // The older run has to come in before the check: its late answer is the one that could replace
    // the newer file. Tightened files carry " tight " in their name, which tells the two apart.
    ASSERT_TRUE(idle(*s)) << "the older run has answered too";
    EXPECT_FALSE(s->state().processed->contains(QStringLiteral(" tight ")));
}

TEST_F(CartRecorderTest, AResultAfterCancelOrAfterTheSheetWentIsDropped)
{
    stores().carts.setName(5, QStringLiteral("Old pad"));
    {
        const auto s = sheet(5);
        take();
        s->process();
        QTest::mouseClick(test::part<QPushButton>(*s, "cancel"), Qt::LeftButton);
        EXPECT_EQ(closes, 1);
        EXPECT_FALSE(stores().recorder.finished()) << "cancel deletes the take";
        // Lets the abandoned run finish while the sheet still exists. Its answer does arrive, and
        // the sheet has to ignore it because of the cancel.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !stores().takeFinisher.processing(); }, 30000));
        ASSERT_TRUE(idle(*s));
        EXPECT_FALSE(s->state().processed);
    }
    {
        auto s = sheet(5);
        // The cancel above deleted the earlier take, so the second sheet needs one of its own.
        take();
        s->process();
        s.reset();
        // The sheet waited for its own worker as it went; once the finisher has answered too,
        // nothing is left to reach the pad.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !stores().takeFinisher.processing(); }, 30000));
    }
    EXPECT_EQ(stores().carts.cart(5).name, "Old pad");
}

TEST_F(CartRecorderTest, CancelWhileTheSaveIsStillTrimmingLeavesThePad)
{
    stores().carts.setName(6, QStringLiteral("Old pad"));
    const auto s = sheet(6);
    take();
    s->process();
    ASSERT_TRUE(processed(*s));
    // Brings the count of open jobs to zero first, so that the next wait for the worker concerns
    // the save's trim alone.
    ASSERT_TRUE(idle(*s));
    QTest::mouseClick(test::part<QPushButton>(*s, "save"), Qt::LeftButton);
    for (QPushButton* key : {test::part<QPushButton>(*s, "save"), test::part<QPushButton>(*s, "audition"),
                             test::part<QPushButton>(*s, "autoTrim")})
        EXPECT_FALSE(key->isEnabled()) << key->text().toStdString();
    // The trim's answer can only come back through the event loop, which has not run yet.
    QTest::mouseClick(test::part<QPushButton>(*s, "cancel"), Qt::LeftButton);
    EXPECT_EQ(closes, 1);
    ASSERT_TRUE(idle(*s));
    // Gives anything still queued behind the worker's answer the chance to run before the close
    // count is checked again.
    QTest::qWait(100);
    EXPECT_EQ(closes, 1) << "the dropped save closes nothing again";
    const Cart& pad = stores().carts.cart(6);
    EXPECT_EQ(pad.name, "Old pad");
    EXPECT_TRUE(pad.path.isEmpty());
    // The bank and the database are checked separately: a dropped save must not have reached
    // either of them.
    EXPECT_EQ(storedName(6), "Old pad");
}

TEST_F(CartRecorderTest, AKeyPressedWhileTheSaveIsStillTrimmingLosesNoSave)
{
    const struct {
        const char* what;
        std::function<void(CartRecorderSheet&)> press;
    } presses[] = {
        {"a voice key",
         [](CartRecorderSheet& s) {
             QTest::mouseClick(test::part<CartVoiceSection>(s)->key(QStringLiteral("BOOST")), Qt::LeftButton);
         }},
        {"a preset",
         [](CartRecorderSheet& s) {
             choosePreset(*test::part<CartVoiceSection>(s), QStringLiteral("Deep Bass"));
         }},
        {"Record",
         [this](CartRecorderSheet& s) {
             QTest::mouseClick(test::part<QPushButton>(s, "record"), Qt::LeftButton);
             // Unlike the voice key and the preset, Record is refused outright while the save is
             // under way, and the status line says why.
             EXPECT_NE(stores().recorder.mode(), MicRecorder::Mode::recording) << "Record waits for the save";
             EXPECT_EQ(test::part<QLabel>(s, "status")->text(),
                       "Still saving onto the pad — Record waits until the save is done.");
         }},
    };
    // Every press gets its own pad, and the take is named after the slot, so no round finds a pad
    // or file left by the one before.
    int slot = 20;
    for (const auto& p : presses) {
        SCOPED_TRACE(p.what);
        // The count runs on through the rounds, so each save is measured against its value at the
        // start of the round.
        const int closedBefore = closes;
        const auto s = sheet(slot);
        take(QStringLiteral("Take %1").arg(slot));
        s->process();
        ASSERT_TRUE(processed(*s));
        ASSERT_TRUE(idle(*s));
        QTest::keyClicks(test::part<QLineEdit>(*s, "padName"), QStringLiteral("Promo"));
        QTest::mouseClick(test::part<QPushButton>(*s, "save"), Qt::LeftButton);
        // The trim's answer can only come back through the event loop, which has not run yet.
        p.press(*s);
        ASSERT_TRUE(QTest::qWaitFor([&] { return closes == closedBefore + 1; }, 30000))
            << "the save went through";
        const Cart& pad = stores().carts.cart(slot);
        EXPECT_EQ(pad.name, "Promo");
        // The first two presses start a new run while the save is trimming. The pad must still end
        // up with a file that exists.
        EXPECT_TRUE(QFileInfo::exists(pad.path)) << pad.path.toStdString();
        EXPECT_EQ(storedName(slot), "Promo");
        // The new run may outlast the save. Waiting for it keeps its work out of the next round.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !stores().takeFinisher.processing(); }, 30000));
        ASSERT_TRUE(idle(*s));
        ++slot;
    }
}

TEST_F(CartRecorderTest, AProcessedFileGoneMeanwhileIsNeitherSavedNorAuditioned)
{
    const auto s = sheet(2);
    const QString path = MicRecorder::folder() + QStringLiteral("/Blip.wav");
    ASSERT_TRUE(test::writeWav(path, {test::signals::sine(300, 0.04, 44100)}, 44100));
    State& st = s->state();
    // Puts a file into the state by hand, without the finisher, so the test knows its path and can
    // remove it afterwards.
    st.processed = path;
    st.length = AudioTrim::duration(path);
    s->autoTrim(path);
    ASSERT_TRUE(idle(*s));
    // The tone lasts 0.04 s, which the minimum range raises to 0.1 s, or 100 ms on the slider.
    EXPECT_EQ(test::part<QSlider>(*s, "trimEnd")->maximum(), 100)
        << "a take this short still gets sliders a tenth long";
    ASSERT_TRUE(QFile::remove(path));
    QTest::mouseClick(test::part<QPushButton>(*s, "audition"), Qt::LeftButton);
    ASSERT_TRUE(idle(*s));
    EXPECT_FALSE(stores().cuePlayer.playingPath());
    EXPECT_TRUE(test::part<QLabel>(*s, "cueStatus")->isHidden());
    QTest::mouseClick(test::part<QPushButton>(*s, "save"), Qt::LeftButton);
    ASSERT_TRUE(idle(*s));
    // A failed save leaves the sheet open, so the presenter can read the reason and keeps the
    // take.
    EXPECT_EQ(closes, 0);
    EXPECT_TRUE(test::part<QLabel>(*s, "status")->text().startsWith("Couldn't save the trimmed file: "))
        << test::part<QLabel>(*s, "status")->text().toStdString();
    EXPECT_TRUE(stores().carts.cart(2).path.isEmpty());
}

TEST_F(CartRecorderTest, TheStatusLineShowsTheNoteBeforeTheFinishersMessage)
{
    const auto s = sheet(0);
    stores().takeFinisher.setMessage(QStringLiteral("Processing failed: boom"));
    EXPECT_EQ(test::part<QLabel>(*s, "status")->text(), "Processing failed: boom");
    s->state().note = QStringLiteral("Couldn't save the trimmed file: full");
    // The state's fields are plain values. Without this signal the sheet would not know that the
    // note has changed.
    Q_EMIT s->state().changed();
    EXPECT_EQ(test::part<QLabel>(*s, "status")->text(), "Couldn't save the trimmed file: full");
    QTest::keyClick(s.get(), Qt::Key_Escape);
    EXPECT_TRUE(s->isVisible()) << "only Save and Cancel close the sheet";
}

TEST_F(CartRecorderTest, DraggingAPointPastTheOtherSnapsBackOnRelease)
{
    const auto s = sheet(0);
    const QString path = MicRecorder::folder() + QStringLiteral("/Tone.wav");
    ASSERT_TRUE(test::writeWav(path, {test::signals::sine(300, 3, 44100)}, 44100));
    State& st = s->state();
    st.processed = path;
    st.length = 3;
    st.trimStart = 0.5;
    st.trimEnd = 2.0;
    Q_EMIT st.changed();
    // Marks the slider as held. While it is, the start may pass the end: 2.5 s against 2.0 s,
    // shown as a length of 0.0 s.
    test::part<QSlider>(*s, "trimStart")->setSliderDown(true);
    test::part<QSlider>(*s, "trimStart")->setValue(2500);
    EXPECT_EQ(test::part<QLabel>(*s, "trimHeader")->text(), "TRIM \u00B7 0.0 s of 3.0 s");
    test::part<QSlider>(*s, "trimStart")->setSliderDown(false);
    Q_EMIT test::part<QSlider>(*s, "trimStart")->sliderReleased();
    // On release the start falls back to 0.1 s before the end, 2.0 less 0.1, and the readout
    // follows.
    EXPECT_NEAR(st.trimStart, 1.9, 1e-9);
    EXPECT_EQ(test::part<QLabel>(*s, "trimStartReadout")->text(), "1.90 s");
}

TEST_F(CartRecorderTest, TheKeysAPresetThePauseReleaseAndTheSwitchProcessAgainTheRestWaits)
{
    const auto s = sheet(0);
    CartVoiceSection& voice = *test::part<CartVoiceSection>(*s);
    CartProductionSection& production = *test::part<CartProductionSection>(*s);
    State& st = s->state();
    const QString intro = MicRecorder::folder() + QStringLiteral("/Sting.wav");
    ASSERT_TRUE(test::writeWav(intro, {test::signals::sine(600, 0.5, 44100)}, 44100));

    // Without a take every input only changes its value.
    QTest::mouseClick(voice.key(QStringLiteral("BOOST")), Qt::LeftButton);
    choosePreset(voice, QStringLiteral("Deep Bass"));
    QTest::mouseClick(production.findChild<QCheckBox*>("productionSwitch"), Qt::LeftButton);
    // The key was on before the click, and the preset chosen after it has not switched it on
    // again.
    EXPECT_FALSE(st.boost);
    EXPECT_TRUE(st.produce);
    // The generation counts the runs that were started, so without a take it stays at 0.
    EXPECT_EQ(st.generation, 0u);
    EXPECT_FALSE(voice.findChild<QPushButton*>("applyButton")->isEnabled())
        << "nothing to apply the sound to";
    // Switches the production off again, because the step below that turns it on has to find it
    // off.
    QTest::mouseClick(production.findChild<QCheckBox*>("productionSwitch"), Qt::LeftButton);

    shortTake();
    s->process();
    EXPECT_TRUE(stores().takeFinisher.processing());
    EXPECT_FALSE(voice.findChild<QPushButton*>("applyButton")->isEnabled()) << "processing";
    EXPECT_TRUE(voice.findChild<QProgressBar*>("busy")->isVisible());
    struct Step {
        const char* what;
        std::function<void()> act;
        bool reprocesses;
    };
    // Returns a function holding the widget's pointer, so the click happens when the step is run
    // and not while the table is built.
    const auto click = [](QWidget* w) { return [w] { QTest::mouseClick(w, Qt::LeftButton); }; };
    // The order matters, as each step starts from what the ones before it left. BOOST goes on
    // again here, NOISE CLEAN and NORMALIZE go off, and NO DEAD AIR goes off and on. RADIO VOICE
    // goes off until the preset brings it back. The final checks depend on these results.
    const Step steps[] = {
        {"NOISE CLEAN", click(voice.key(QStringLiteral("NOISE CLEAN"))), true},
        {"RADIO VOICE", click(voice.key(QStringLiteral("RADIO VOICE"))), true},
        {"BOOST", click(voice.key(QStringLiteral("BOOST"))), true},
        {"NORMALIZE", click(voice.key(QStringLiteral("NORMALIZE"))), true},
        {"NO DEAD AIR", click(voice.key(QStringLiteral("NO DEAD AIR"))), true},
        {"NO DEAD AIR again", click(voice.key(QStringLiteral("NO DEAD AIR"))), true},
        {"a preset", [&] { choosePreset(voice, QStringLiteral("Bright Radio")); }, true},
        {"a fader", [&] { test::dragTo(*voice.fader(QStringLiteral("PRESENCE")), 8); }, false},
        {"a double-click", [&] { test::doubleClick(*voice.fader(QStringLiteral("PRESENCE"))); }, false},
        {"an effect switch", [&] { toggle(voice.effect(QStringLiteral("Echo"))); }, false},
        {"the pause slider's drag",
         [&] {
             // While the slider is held, a new value starts no run, however far it is dragged.
             // Letting go in the next step starts exactly one.
             voice.findChild<QSlider*>("pauseSlider")->setSliderDown(true);
             voice.findChild<QSlider*>("pauseSlider")->setValue(1500);
         },
         false},
        {"the pause slider's release",
         [&] { voice.findChild<QSlider*>("pauseSlider")->setSliderDown(false); }, true},
        {"the production switch on", click(production.findChild<QCheckBox*>("productionSwitch")), true},
        {"an intro",
         [&] {
             // The answer has to be waiting before the item is picked, because the picker is asked
             // during the trigger.
             pickers.answer({intro});
             pick(production.findChild<ProductionElementRow*>("introRow"),
                  QStringLiteral("Choose File\u2026"));
         },
         false},
        {"the production switch off", click(production.findChild<QCheckBox*>("productionSwitch")), true},
        {"Apply Sound", click(voice.findChild<QPushButton*>("applyButton")), true},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        // The previous step's run has to be over, otherwise the Apply key would still be disabled
        // and the busy bar would belong to that run.
        ASSERT_TRUE(settled(*s));
        EXPECT_TRUE(voice.findChild<QPushButton*>("applyButton")->isEnabled());
        const quint64 before = st.generation;
        step.act();
        // Read straight after the act, without the event loop: a run is counted as it starts, not
        // when it answers.
        EXPECT_EQ(st.generation, before + (step.reprocesses ? 1 : 0));
        // A run whose voice settings did not change comes from the finisher's cache.
        EXPECT_EQ(voice.findChild<QPushButton*>("applyButton")->isEnabled(),
                  !stores().takeFinisher.processing());
        EXPECT_EQ(voice.findChild<QProgressBar*>("busy")->isVisible(), stores().takeFinisher.processing());
        if (step.reprocesses) {
            EXPECT_FALSE(st.processed) << "the trim section waits for the new run";
        }
    }
    ASSERT_TRUE(settled(*s));
    EXPECT_FALSE(voice.findChild<QProgressBar*>("busy")->isVisible());
    // The slider's 1500 ms, kept in the state as seconds.
    EXPECT_EQ(st.maxPause, 1.5);
    EXPECT_EQ(voice.findChild<QLabel*>("pauseReadout")->text(), "1.5 s");
    // A double-click goes to the fader's own default of 3, after the preset and the drag to 8 had
    // both set a value.
    EXPECT_EQ(st.settings.presenceDB, 3) << "the double-click reset";
    EXPECT_TRUE(st.settings.delayOn);
    EXPECT_FALSE(st.noiseClean || st.settings.normalize || st.produce);
    EXPECT_TRUE(st.boost) << "off before the take, on again in it";
    EXPECT_TRUE(st.radioVoice) << "the preset switched it on again";
    EXPECT_TRUE(st.tighten);
    // The chosen intro stays stored although the production was switched off after it.
    ASSERT_TRUE(stores().stationIDProduction.production().intro);
    EXPECT_EQ(stores().stationIDProduction.production().intro->path, intro);
}

TEST_F(CartRecorderTest, NaturalSetsItsValuesAndTheRadioVoiceButNotTheOtherKeys)
{
    const auto s = sheet(0);
    CartVoiceSection& voice = *test::part<CartVoiceSection>(*s);
    State& st = s->state();
    // Changes a field the preset does not own, so the comparison below can tell a kept value from
    // a default one.
    toggle(voice.effect(QStringLiteral("Reverb")));
    for (const char* key : {"NOISE CLEAN", "RADIO VOICE", "BOOST"})
        QTest::mouseClick(voice.key(QString::fromLatin1(key)), Qt::LeftButton);
    const VoiceFXSettings before = st.settings;
    EXPECT_TRUE(before.reverbOn);

    choosePreset(voice, QStringLiteral("Natural"));
    struct Field {
        const char* name;
        float VoiceFXSettings::*field;
        float natural;
    };
    for (const Field f :
         {Field{"noiseReduction", &VoiceFXSettings::noiseReduction, 0.5f},
          Field{"lowCutHz", &VoiceFXSettings::lowCutHz, 80}, Field{"bassDB", &VoiceFXSettings::bassDB, 1},
          Field{"warmthDB", &VoiceFXSettings::warmthDB, 0.5f},
          Field{"mudCutDB", &VoiceFXSettings::mudCutDB, -1},
          Field{"presenceDB", &VoiceFXSettings::presenceDB, 1.5f}, Field{"airDB", &VoiceFXSettings::airDB, 1},
          Field{"compression", &VoiceFXSettings::compression, 0.35f},
          Field{"voiceBoostDB", &VoiceFXSettings::voiceBoostDB, 1}})
        EXPECT_FLOAT_EQ(st.settings.*f.field, f.natural) << f.name;
    // Takes the settings after the preset and puts the earlier values back into the nine fields it
    // sets. If the result equals the earlier settings, no other field was touched.
    VoiceFXSettings rest = st.settings;
    for (auto f : {&VoiceFXSettings::noiseReduction, &VoiceFXSettings::lowCutHz, &VoiceFXSettings::bassDB,
                   &VoiceFXSettings::warmthDB, &VoiceFXSettings::mudCutDB, &VoiceFXSettings::presenceDB,
                   &VoiceFXSettings::airDB, &VoiceFXSettings::compression, &VoiceFXSettings::voiceBoostDB})
        rest.*f = before.*f;
    EXPECT_EQ(rest, before) << "every other field stays";

    // RADIO VOICE was off and the preset turns it on. The other two keys stay off although their
    // faders did receive values.
    EXPECT_TRUE(st.radioVoice);
    EXPECT_TRUE(voice.key(QStringLiteral("RADIO VOICE"))->isOn());
    EXPECT_FALSE(st.noiseClean);
    EXPECT_FALSE(st.boost);
    EXPECT_TRUE(voice.findChild<QWidget*>("radioGroup")->isEnabled());
    EXPECT_FALSE(voice.findChild<QWidget*>("noiseGroup")->isEnabled());
    EXPECT_FALSE(voice.findChild<QWidget*>("boostGroup")->isEnabled());
    // The faders of switched-off parts show the preset's values; processing leaves them out.
    EXPECT_FLOAT_EQ(voice.fader(QStringLiteral("NOISE"))->value(), 0.5f);
    EXPECT_FLOAT_EQ(voice.fader(QStringLiteral("COMP"))->value(), 0.35f);
    // The settings hold 0.5, 80 and 0.35 for the parts that are off, and the effective ones
    // replace them with 0, 40 and 0. The bass belongs to the radio voice, which is on, so its 1
    // goes through.
    EXPECT_EQ(st.effective().noiseReduction, 0);
    EXPECT_EQ(st.effective().lowCutHz, 40);
    EXPECT_EQ(st.effective().compression, 0);
    EXPECT_FLOAT_EQ(st.effective().bassDB, 1);
}

TEST_F(CartRecorderTest, EachKeyDisablesItsFadersAndADoubleClickResetsOne)
{
    const auto s = sheet(0);
    CartVoiceSection& voice = *test::part<CartVoiceSection>(*s);
    State& st = s->state();
    struct Case {
        const char* key;
        QWidget* group;
        const char* fader;
    };
    for (const Case c : {Case{"NOISE CLEAN", voice.findChild<QWidget*>("noiseGroup"), "NOISE"},
                         Case{"RADIO VOICE", voice.findChild<QWidget*>("radioGroup"), "AIR"},
                         Case{"BOOST", voice.findChild<QWidget*>("boostGroup"), "BOOST"}}) {
        SCOPED_TRACE(c.key);
        DAWButton* key = voice.key(QString::fromLatin1(c.key));
        VFader* fader = voice.fader(QString::fromLatin1(c.fader));
        // Asks whether the fader would be enabled as far up as the sheet. It is the group that
        // gets disabled, and this takes the group into account.
        EXPECT_TRUE(fader->isEnabledTo(s.get()));
        QTest::mouseClick(key, Qt::LeftButton);
        EXPECT_FALSE(key->isOn());
        EXPECT_FALSE(c.group->isEnabled());
        EXPECT_FALSE(fader->isEnabledTo(s.get()));
        EXPECT_TRUE(voice.effect(QStringLiteral("Reverb"))->isEnabledTo(s.get())) << "the effects never are";
        const float kept = fader->value();
        // Aims for the bottom of the range, a place the fader would surely move to if it still
        // took the mouse.
        test::dragTo(*fader, fader->config().range.lower);
        EXPECT_EQ(fader->value(), kept) << "a disabled fader keeps its value";
        QTest::mouseClick(key, Qt::LeftButton);
        EXPECT_TRUE(fader->isEnabledTo(s.get()));
    }

    struct Reset {
        const char* fader;
        float VoiceFXSettings::*field;
        float value;
    };
    for (const Reset r :
         {Reset{"BASS", &VoiceFXSettings::bassDB, 6}, Reset{"COMP", &VoiceFXSettings::compression, 0.65f}}) {
        SCOPED_TRACE(r.fader);
        VFader& fader = *voice.fader(QString::fromLatin1(r.fader));
        test::dragTo(fader, fader.config().range.lower);
        // Makes sure that the drag moved the value off its default, so that the double-click has
        // something to reset.
        EXPECT_NE(st.settings.*r.field, r.value);
        test::doubleClick(fader);
        EXPECT_FLOAT_EQ(st.settings.*r.field, r.value);
    }

    // NO DEAD AIR hides the pause row and brings it back with the last limit.
    voice.findChild<QSlider*>("pauseSlider")->setValue(2000);
    EXPECT_EQ(voice.findChild<QLabel*>("pauseReadout")->text(), "2.0 s");
    QTest::mouseClick(voice.key(QStringLiteral("NO DEAD AIR")), Qt::LeftButton);
    // isHidden() reads the row's own flag, so the result does not depend on whether its parents
    // are showing.
    EXPECT_TRUE(voice.findChild<QWidget*>("pauseRow")->isHidden());
    QTest::mouseClick(voice.key(QStringLiteral("NO DEAD AIR")), Qt::LeftButton);
    EXPECT_FALSE(voice.findChild<QWidget*>("pauseRow")->isHidden());
    EXPECT_EQ(voice.findChild<QSlider*>("pauseSlider")->value(), 2000);
    // The slider stops at its lower end, which is 0.3 s, so a pause can never be limited to
    // nothing.
    voice.findChild<QSlider*>("pauseSlider")->setValue(0);
    EXPECT_EQ(voice.findChild<QLabel*>("pauseReadout")->text(), "0.3 s");
    EXPECT_EQ(voice.key(QStringLiteral("NO DEAD AIR"))->toolTip(),
              "Shortens long pauses between your words \u2014 the words themselves are never cut");
}

TEST_F(CartRecorderTest, AnIntroChosenHereIsProducedAtTheNextRunAndIsTheStationIDRecordersToo)
{
    const auto s = sheet(0);
    CartProductionSection& production = *test::part<CartProductionSection>(*s);
    State& st = s->state();
    take();
    EXPECT_TRUE(production.findChild<QWidget*>("elements")->isHidden());
    // The take is already there, so switching the production on starts the first run by itself.
    QTest::mouseClick(production.findChild<QCheckBox*>("productionSwitch"), Qt::LeftButton);
    EXPECT_FALSE(production.findChild<QWidget*>("elements")->isHidden());
    ASSERT_TRUE(settled(*s));
    const double plain = st.length;
    // Files with a production end in " ID.m4a". With the switch on but no element chosen, the run
    // gives the voice alone.
    EXPECT_FALSE(st.processed->endsWith(QStringLiteral(" ID.m4a"))) << "nothing to produce with yet";

    const QString intro = MicRecorder::folder() + QStringLiteral("/Sting.wav");
    ASSERT_TRUE(test::writeWav(intro, {test::signals::sine(600, 1.5, 44100)}, 44100));
    pickers.answer({intro});
    pick(production.findChild<ProductionElementRow*>("introRow"), QStringLiteral("Choose File\u2026"));
    EXPECT_EQ(production.findChild<ProductionElementRow*>("introRow")
                  ->findChild<QToolButton*>("menuButton")
                  ->text(),
              "Sting");
    // The sheet's switch changes its own state and not the store, where the production is still
    // off from the fixture. The chosen intro, by contrast, goes into the store.
    EXPECT_FALSE(stores().stationIDProduction.production().enabled) << "the switch is the sheet's own";

    // A second section on the same store, built after the choice, has to show the intro without
    // having been told of it.
    ProductionSection recorder(stores().stationIDProduction, stores().library, pickers, nullptr);
    EXPECT_EQ(
        recorder.findChild<ProductionElementRow*>("introRow")->findChild<QToolButton*>("menuButton")->text(),
        "Sting");
    // Drops the loaded defaults, so the new store has to read the intro back from what was saved,
    // as after a restart.
    UserDefaults::resetStandard();
    StationIDProductionStore restarted;
    ASSERT_TRUE(restarted.production().intro);
    EXPECT_EQ(restarted.production().intro->path, intro);

    // Choosing an intro starts no run, so Apply has to bring it into the file.
    QTest::mouseClick(test::part<CartVoiceSection>(*s)->findChild<QPushButton*>("applyButton"),
                      Qt::LeftButton);
    ASSERT_TRUE(settled(*s));
    EXPECT_TRUE(st.processed->endsWith(QStringLiteral(" ID.m4a"))) << st.processed->toStdString();
    // The intro lasts 1.5 s. Asking for 0.8 s more leaves room for it to overlap the voice.
    EXPECT_GT(st.length, plain + 0.8) << "the intro leads the take";
}

TEST_F(CartRecorderTest, Screenshot)
{
    RackTheme::apply(*qApp);
    const QString bed = MicRecorder::folder() + QStringLiteral("/Morning Bed.wav");
    ASSERT_TRUE(test::writeWav(bed, {test::signals::sine(200, 3, 44100)}, 44100));
    StationIDProduction production;
    production.bed = ProductionElementRow::element(bed);
    // Replaces the fixture's production before the sheet is built, so the bed is there when its
    // rows are first filled.
    stores().stationIDProduction.setProduction(production);
    const auto s = sheet(13);
    take();
    QTest::mouseClick(test::part<CartProductionSection>(*s)->findChild<QCheckBox*>("productionSwitch"),
                      Qt::LeftButton);
    ASSERT_TRUE(settled(*s));
    test::part<QLineEdit>(*s, "padName")->setText(QStringLiteral("Traffic sting"));
    // The trim section and the production rows appeared after the sheet was first shown, so it is
    // fitted to its contents again before the picture is taken.
    s->adjustSize();
    test::saveScreenshot(*s, QStringLiteral("cart-recorder"));
}

} // namespace
} // namespace quorvane
