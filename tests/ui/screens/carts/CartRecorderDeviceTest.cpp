// The cart recorder sheet recording from the sound-server fixture's microphone (the
// "micfeed" sink's monitor), fed with espeak-ng speech that holds a two-second pause.
#include "FindPart.h"
#include "ScreenStation.h"

#include "carts/AudioTrim.h"
#include "carts/CartBank.h"
#include "carts/CuePlayer.h"
#include "support/ScriptedPickers.h"
#include "support/TestSignals.h"
#include "Screenshots.h"
#include "ui/screens/carts/CartRecorderSheet.h"
#include "ui/screens/carts/CartRecorderState.h"
#include "ui/screens/carts/CartTrimSection.h"
#include "ui/screens/carts/CartVoiceSection.h"
#include "ui/toolkit/DAWButton.h"
#include "voice/LiveMic.h"
#include "voice/MicFeed.h"
#include "voice/MicRecorder.h"
#include "voice/TakeFinisher.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace quorvane {
namespace {

using State = CartRecorderState;

// Runs against real audio devices in real time, so the waits are long and the lengths are compared
// with tolerances. The stores come from the station, and each sheet is a local that goes before
// them.
class CartRecorderDeviceTest : public ::testing::Test {
protected:
    const StationStores& stores() { return station.stores(); }
    std::unique_ptr<CartRecorderSheet> sheet(int slot)
    {
        auto made = std::make_unique<CartRecorderSheet>(stores(), pickers, slot, [this] { ++closes; });
        made->show();
        return made;
    }
    bool recording() { return stores().recorder.mode() == MicRecorder::Mode::recording; }
    /// Waits until the finisher is idle and the newest run has shown its file.
    bool settled(const CartRecorderSheet& s)
    {
        // Both conditions are needed: the finisher can be idle before the sheet has taken in its
        // answer, and the sheet can show a file while the finisher is still busy. Waiting this way
        // keeps the event loop running, which the answers need.
        return QTest::qWaitFor([&] { return !stores().takeFinisher.processing() && s.state().processed; },
                               60000);
    }

    test::ScreenStation station;
    test::ScriptedPickers pickers;
    int closes = 0;
};

TEST_F(CartRecorderDeviceTest, ATakeFromTheMicrophoneIsTightenedAuditionedAndSavedOntoThePad)
{
    const QString speech = station.folder().path(QStringLiteral("speech.wav"));
    ASSERT_TRUE(
        test::speakSSML(QStringLiteral("<speak>This is the traffic news for the morning. "
                                       "<break time=\"2s\"/> Roads are clear in the city centre.</speak>"),
                        speech));
    test::MicFeed feed(station.folder());
    stores().carts.setName(3, QStringLiteral("Old pad"));

    // The presenter's microphone is live: Record takes it off air before it records.
    stores().liveMic.goOnAir();
    // Going on air takes a moment. Without this wait the check that Record takes the microphone
    // off air could pass on a microphone that never was live.
    ASSERT_TRUE(QTest::qWaitFor([&] { return stores().liveMic.onAir(); }, 5000));
    const auto s = sheet(3);
    QTest::mouseClick(test::part<QPushButton>(*s, "record"), Qt::LeftButton);
    EXPECT_FALSE(stores().liveMic.onAir());
    EXPECT_EQ(stores().liveMic.status(), "Mic taken off air to record a cart.");
    ASSERT_TRUE(recording()) << stores().recorder.status().toStdString();
    EXPECT_TRUE(test::part<QPushButton>(*s, "record")->text().endsWith("Stop"));
    EXPECT_TRUE(test::part<QLabel>(*s, "elapsed")->isVisible());
    EXPECT_FALSE(test::part<CartTrimSection>(*s, "trimSection")->isVisible());

    // Room tone before and after the speech, recorded through the device in real time, for the
    // trim to find.
    QTest::qWait(300);
    feed.play(speech);
    // Recording goes on for half a second after the speech has been played, so the last word is
    // complete in the take and silence follows it.
    ASSERT_TRUE(feed.waitUntilPlayed());
    QTest::qWait(500);
    QTest::mouseClick(test::part<QPushButton>(*s, "record"), Qt::LeftButton);
    EXPECT_FALSE(recording());
    ASSERT_TRUE(stores().recorder.finished()) << stores().recorder.status().toStdString();
    ASSERT_TRUE(settled(*s)) << test::part<QLabel>(*s, "status")->text().toStdString();
    // A reference to the live state: its length and trim points change with every run. A value to
    // be compared across runs has to be copied first, as the length is below.
    const State& st = s->state();
    EXPECT_TRUE(test::part<CartTrimSection>(*s, "trimSection")->isVisible());
    // Repeats the sheet's own calculation on the same file with the same -50 dB threshold, so the
    // points can be compared exactly although the recording differs from run to run.
    const auto points = State::autoTrim(AudioAnalyzer::detectSilence(*st.processed, -50), st.length);
    EXPECT_EQ(st.trimStart, points.start);
    EXPECT_EQ(st.trimEnd, points.end);
    // Half a second of room tone follows the speech and the automatic trim keeps 0.15 s of it, so
    // about 0.35 s should go. The check asks for 0.2.
    EXPECT_LT(st.trimEnd, st.length - 0.2) << "the silence after the last word is trimmed";
    const double tight = st.length;

    QTest::mouseClick(test::part<CartVoiceSection>(*s)->key(QStringLiteral("NO DEAD AIR")), Qt::LeftButton);
    ASSERT_TRUE(settled(*s));
    // The key was on, so this click has let the pause back in: 2.0 s less the 0.4 s kept makes 1.6
    // s. The tolerance covers the silence the speech itself has around the pause.
    EXPECT_NEAR(st.length - tight, 1.6, 0.25) << "the two-second pause is kept at 0.4 s";
    QTest::mouseClick(test::part<CartVoiceSection>(*s)->key(QStringLiteral("NO DEAD AIR")), Qt::LeftButton);
    ASSERT_TRUE(settled(*s));

    QTest::mouseClick(test::part<QPushButton>(*s, "audition"), Qt::LeftButton);
    // The audition first trims on the sheet's worker. The player's status is there to compare once
    // the worker has answered.
    ASSERT_TRUE(QTest::qWaitFor([&] { return st.working == 0; }, 30000));
    EXPECT_FALSE(stores().cuePlayer.status().isEmpty());
    EXPECT_EQ(test::part<QLabel>(*s, "cueStatus")->text(), stores().cuePlayer.status());
    EXPECT_FALSE(test::part<QLabel>(*s, "cueStatus")->isHidden());
    QCoreApplication::processEvents();
    test::saveScreenshot(*s, "cart-recorder-audition-answer");
    const QLabel* said = test::part<QLabel>(*s, "cueStatus");
    // Measures the wrapped text at the label's own width. A width above the label's means a single
    // word that cannot wrap, and a height above it means lines that are cut off.
    const QRect needed =
        said->fontMetrics().boundingRect(QRect(0, 0, said->width(), 1000), Qt::TextWordWrap, said->text());
    EXPECT_LE(needed.width(), said->width()) << "the player's answer is not cut at the sheet's edge";
    EXPECT_LE(needed.height(), said->height()) << "its lines are all shown";
    EXPECT_LE(said->geometry().right(), s->width());
    QTest::mouseClick(test::part<QPushButton>(*s, "stopAudition"), Qt::LeftButton);
    EXPECT_FALSE(stores().cuePlayer.playingPath());

    QTest::mouseClick(test::part<QPushButton>(*s, "save"), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return closes == 1; }, 30000));
    const Cart& pad = stores().carts.cart(3);
    // No name was typed, so the pad is named by its number: slot 3 gives "Voice 4", which replaces
    // "Old pad" and goes into the file name too.
    EXPECT_EQ(pad.name, "Voice 4") << "a blank name";
    const auto match = QRegularExpression(QStringLiteral("^Cart - Voice 4 \\d+\\.caf$"))
                           .match(QFileInfo(pad.path).fileName());
    EXPECT_TRUE(match.hasMatch()) << pad.path.toStdString();
    EXPECT_NEAR(AudioTrim::duration(pad.path), st.trimEnd - st.trimStart, 0.05);
    // A finished save uses up the take: neither the recorder nor the finisher's cache holds on to
    // it.
    EXPECT_FALSE(stores().recorder.finished());
    EXPECT_FALSE(stores().takeFinisher.cache());
}

TEST_F(CartRecorderDeviceTest, CancelWhileRecordingDeletesTheTakeAndLeavesThePad)
{
    test::MicFeed feed(station.folder());
    stores().carts.setName(9, QStringLiteral("Old pad"));
    const auto s = sheet(9);
    // Reads the folder anew at each call. The listing is sorted by name, so two calls can be
    // compared as lists.
    const auto files = [] { return QDir(MicRecorder::folder()).entryList(QDir::Files); };
    const QStringList before = files();
    QTest::mouseClick(test::part<QPushButton>(*s, "record"), Qt::LeftButton);
    ASSERT_TRUE(recording()) << stores().recorder.status().toStdString();
    feed.play(test::signals::sine(300, 1, test::MicFeed::kRate, -12));
    ASSERT_TRUE(feed.waitUntilPlayed());
    // Shows that a file really was there during the recording; otherwise the equal listings after
    // Cancel would prove nothing.
    EXPECT_GT(files().size(), before.size()) << "the take is being written";
    QTest::mouseClick(test::part<QPushButton>(*s, "cancel"), Qt::LeftButton);
    EXPECT_EQ(closes, 1);
    EXPECT_FALSE(recording());
    EXPECT_FALSE(stores().recorder.finished());
    EXPECT_EQ(files(), before) << "the take is deleted";
    EXPECT_EQ(stores().carts.cart(9).name, "Old pad");
    EXPECT_TRUE(stores().carts.cart(9).path.isEmpty());
}

} // namespace
} // namespace quorvane
