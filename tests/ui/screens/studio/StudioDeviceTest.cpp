// The two recorder panels recording for real on the sound-server fixture: the microphone
// the recorder hears is the "micfeed" sink's monitor, fed a spoken WAV; the live microphone
// and the voice monitor open the test microphone, the monitor plays to the default sink.
#include "ScreenStation.h"
#include "StudioTakes.h"

#include "library/LibraryStore.h"
#include "scheduling/AutoDJ.h"
#include "support/ScriptedPickers.h"
#include "support/TestSignals.h"
#include "ui/screens/studio/RecorderPanel.h"
#include "ui/screens/studio/VoiceTrackPanel.h"
#include "voice/InputMeter.h"
#include "voice/LiveMic.h"
#include "voice/MicFeed.h"
#include "voice/MicRecorder.h"
#include "voice/StationIDProductionStore.h"
#include "voice/TakeFinisher.h"
#include "voice/VoiceMonitor.h"

#include <QApplication>
#include <QCheckBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace quorvane {
namespace {

// Gives both panel tests a station with its stores, a feed that plays speech into the recorder's
// microphone, and the waits for processing and filing. The station is declared first because the
// feed is built from its folder.
class StudioDeviceTest : public ::testing::Test {
protected:
    // Members are built before this body runs, so the station can be used here although it is
    // declared at the bottom. Production is off before any panel is made.
    StudioDeviceTest() { test::productionOff(stores()); }

    const StationStores& stores() { return station.stores(); }
    void settle()
    {
        for (int i = 0; i < 20; ++i)
            QApplication::processEvents();
    }
    /// The live microphone on air and the voice monitor on, with an old processed take
    /// remembered, as a presenter leaves them before pressing Record.
    void liveAndMonitoring()
    {
        // The asserts below need a function that returns nothing, which is why this helper reports
        // through test failures and not through a result.
        stores().liveMic.goOnAir();
        stores().voiceMonitor.start();
        settle();
        ASSERT_TRUE(stores().liveMic.onAir()) << stores().liveMic.status().toStdString();
        ASSERT_TRUE(stores().voiceMonitor.isOn()) << stores().voiceMonitor.status().toStdString();
        // The cache and the message are planted so that the tests can see them go: pressing Record
        // has to drop what is left of the previous take.
        stores().takeFinisher.setCache(TakeFinisher::Cache{"old", std::nullopt, std::nullopt, "old"});
        stores().takeFinisher.setMessage(QStringLiteral("Processing failed: old"));
    }
    /// Speaks into the microphone while the take runs; the spoken file's length.
    double speak(const QString& text)
    {
        const QString wav = station.folder().path(QStringLiteral("spoken.wav"));
        EXPECT_TRUE(test::speak(text, wav));
        feed.play(wav);
        EXPECT_TRUE(feed.waitUntilPlayed());
        return audioSeconds(wav);
    }
    static double audioSeconds(const QString& wav)
    {
        // The samples take 2 * 22050 = 44100 bytes a second, so a file of 132344 bytes is (132344
        // - 44) / 44100 = 3 seconds. A file that cannot be opened counts as 0.
        QFile f(wav);
        // espeak-ng writes 16-bit mono at 22,050 Hz behind a 44-byte header.
        return f.open(QIODevice::ReadOnly) ? double(f.size() - 44) / (2 * 22050) : 0;
    }
    std::vector<Track> filedIn(const QString& category) { return test::filedIn(stores(), category); }
    bool waitForFinisher() { return test::waitForFinisher(stores(), 60000); }
    bool waitForFiling() { return test::waitForFiling(stores(), 60000); }

    test::ScreenStation station;
    test::MicFeed feed{station.folder()};
    test::ScriptedPickers pickers;
};

// Follows one station ID from Record to the library. It covers what Record does to the live
// microphone and the last take, what hiding the panel does during a take and after it, and where
// the cue points land.
TEST_F(StudioDeviceTest, AStationIDIsRecordedOffAirKeptThroughAHideAndFiled)
{
    RecorderPanel panel(stores(), pickers);
    panel.resize(680, 700);
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    liveAndMonitoring();

    // The same button starts and stops the take. Starting it takes the live microphone off air but
    // leaves the voice monitor running.
    QTest::mouseClick(panel.findChild<QPushButton*>("recordButton"), Qt::LeftButton);
    EXPECT_FALSE(stores().liveMic.onAir());
    EXPECT_EQ(stores().liveMic.status(), "Mic taken off air to record a station ID.");
    EXPECT_FALSE(stores().takeFinisher.cache());
    EXPECT_EQ(stores().takeFinisher.message(), "");
    ASSERT_EQ(stores().recorder.mode(), MicRecorder::Mode::recording)
        << stores().recorder.status().toStdString();
    EXPECT_TRUE(stores().voiceMonitor.isOn()) << "the presenter keeps hearing the take";
    EXPECT_EQ(panel.statusLine()->text(), stores().recorder.status()) << "not the monitor's";
    EXPECT_EQ(panel.findChild<QPushButton*>("recordButton")->text(), "Stop");

    // Leaving the tab mid-take: the meter goes, the take and the monitor go on.
    panel.hide();
    EXPECT_EQ(stores().inputMeter.users(), 0);
    EXPECT_EQ(stores().recorder.mode(), MicRecorder::Mode::recording);
    EXPECT_TRUE(stores().voiceMonitor.isOn());
    // The words are spoken while the panel is hidden, so a take that paused or ended on hiding
    // would come out too short in the checks below.
    const double spoken = speak(QStringLiteral("You are listening to Quorvane radio."));
    panel.show();
    QTest::mouseClick(panel.findChild<QPushButton*>("recordButton"), Qt::LeftButton);
    // The path of the raw take is noted now because the recorder no longer has a finished take
    // once it is filed, and the filed path is compared with it later.
    const auto take = stores().recorder.finished();
    ASSERT_TRUE(take) << stores().recorder.status().toStdString();
    EXPECT_FALSE(panel.findChild<QWidget*>("saveRow")->isHidden());

    // With the voice effects on the take is processed, then filed with cue points around the speech.
    ASSERT_TRUE(panel.fxSwitch()->isChecked());
    panel.nameField()->setText(QStringLiteral("Top of the hour"));
    QTest::mouseClick(panel.findChild<QPushButton*>("saveButton"), Qt::LeftButton);
    // The take is processed first and filed afterwards, so the two waits come in that order, and
    // the remaining events are run before the library is read.
    ASSERT_TRUE(waitForFinisher());
    ASSERT_TRUE(waitForFiling());
    settle();
    const auto filed = filedIn("Station IDs");
    ASSERT_EQ(filed.size(), 1u) << stores().takeFinisher.message().toStdString();
    EXPECT_EQ(filed[0].title, "Top of the hour");
    EXPECT_NE(filed[0].path, *take) << "the processed file, not the raw take";
    EXPECT_TRUE(QFileInfo::exists(filed[0].path));
    // The limits are loose because the length of the speech and the silence around it vary. For 3
    // seconds of speech the file must be over 2.7 seconds long, the cue-in under 1 second, and the
    // cue-out more than 1.8 seconds after the cue-in.
    EXPECT_GT(filed[0].duration, spoken - 0.3);
    EXPECT_LT(filed[0].cueIn, 1.0);
    EXPECT_GT(filed[0].cueOut, filed[0].cueIn + spoken * 0.6);
    EXPECT_LE(filed[0].cueOut, filed[0].duration);
    EXPECT_FALSE(stores().recorder.finished());

    // Leaving with nothing being recorded switches the monitor off.
    panel.hide();
    EXPECT_FALSE(stores().voiceMonitor.isOn());
}

// Records a voice track for a place between two songs and checks that one press of insert both
// queues it there and files it in the library.
TEST_F(StudioDeviceTest, AVoiceTrackIsRecordedOffAirAndQueuedAtItsPlace)
{
    VoiceTrackPanel panel(stores());
    panel.resize(680, 700);
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    // Two automatic songs give the voice track something to go between, so a wrong place would
    // show in the order of the queue.
    std::vector<QueueItem> songs(2);
    for (size_t i = 0; i < songs.size(); ++i) {
        songs[i].track = station.addTrack(QStringLiteral("Song %1").arg(i + 1), QStringLiteral("Band"), 180);
        songs[i].isAuto = true;
    }
    stores().dj.setQueue(songs);
    // Position 1 is the index the new item will have: after "Song 1" at 0, pushing "Song 2" on to
    // 2.
    panel.setPosition(1);
    liveAndMonitoring();

    QTest::mouseClick(panel.findChild<QPushButton*>("recordButton"), Qt::LeftButton);
    EXPECT_FALSE(stores().liveMic.onAir());
    EXPECT_EQ(stores().liveMic.status(), "Mic taken off air to record a voice track.");
    ASSERT_EQ(stores().recorder.mode(), MicRecorder::Mode::recording)
        << stores().recorder.status().toStdString();
    EXPECT_TRUE(stores().voiceMonitor.isOn());
    // Hiding here leaves the monitor alone, and the take goes on, so the speech below is recorded
    // with the panel out of sight.
    panel.hide();
    EXPECT_TRUE(stores().voiceMonitor.isOn()) << "this panel never switches the monitor";
    const double spoken = speak(QStringLiteral("That was song one, and here comes song two."));
    panel.show();
    QTest::mouseClick(panel.findChild<QPushButton*>("recordButton"), Qt::LeftButton);
    ASSERT_TRUE(stores().recorder.finished()) << stores().recorder.status().toStdString();

    panel.nameField()->setText(QStringLiteral("Link"));
    QTest::mouseClick(panel.findChild<QPushButton*>("insertButton"), Qt::LeftButton);
    // The track is queued only after processing and filing, so the queue is not read until both
    // are done and the events are run.
    ASSERT_TRUE(waitForFinisher());
    ASSERT_TRUE(waitForFiling());
    settle();
    const auto& queue = stores().dj.queue();
    ASSERT_EQ(queue.size(), 3u) << stores().takeFinisher.message().toStdString();
    EXPECT_EQ(queue[0].track.title, "Song 1");
    EXPECT_EQ(queue[1].track.title, "Link");
    EXPECT_EQ(queue[1].source, "Voice Track");
    EXPECT_EQ(queue[2].track.title, "Song 2");
    const auto filed = filedIn("Voice Tracks");
    ASSERT_EQ(filed.size(), 1u);
    EXPECT_EQ(filed[0].type, TrackType::voice);
    EXPECT_GT(filed[0].duration, spoken - 0.3);
    // With 3 seconds of speech the cue points must be more than 1.8 seconds apart, so that they
    // enclose the words and not a scrap of them.
    EXPECT_GT(filed[0].cueOut, filed[0].cueIn + spoken * 0.6);
    // Once it is filed the take is no longer the recorder's, so it cannot be inserted a second
    // time.
    EXPECT_FALSE(stores().recorder.finished());
}

} // namespace
} // namespace quorvane
