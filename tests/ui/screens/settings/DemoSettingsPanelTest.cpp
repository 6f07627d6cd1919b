/*
 * Drives the demo-station banner and settings panel with mouse clicks against a DemoStation that
 * works on the stores of a ScreenStation. A test builds the station, then the widget on top of it,
 * starts an install or an import, and compares the keys and labels before and after the work is
 * over. Installing goes on in the event loop after the call returns, so checks straight after a
 * click see the busy state, and later ones have to wait for both the demo and the library's
 * importer. Widgets are found by object name and labels compared by text, so a change of either
 * has to be made here too.
 */
#include "ScreenStation.h"
#include "Screenshots.h"
#include "library/LibraryStore.h"
#include "playout/PlayoutEngine.h"
#include "starter/DemoStation.h"
#include "support/DemoAudioSet.h"
#include "ui/screens/settings/DemoSettingsPanel.h"
#include "ui/screens/shell/DemoWelcomeBanner.h"

#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace quorvane {
namespace {

using namespace std::chrono_literals;

/// A station whose demo station installs from a tiny demo set, with no speech command, so
/// an install takes a moment.
struct DemoScreens {
    // The order of these members matters: demo is built from the station's stores and a path in
    // the folder, so both must exist before it and outlive it.
    test::ScreenStation station;
    QTemporaryDir folder;
    DemoStation demo{
        station.state().library(), station.state().clocks(), station.state().carts(),
        station.state().stationIDProduction(),
        DemoStation::Sources{test::makeDemoAudio(folder.filePath("DemoStation")), {"/bin/false", 5s}}};

    // An install ends before the imports it started do, so demo.busy() alone is not enough: the
    // importer's status must be empty as well. Gives false when that takes longer than 60 seconds.
    bool settled()
    {
        return QTest::qWaitFor(
            [&] { return !demo.busy() && station.state().library().importer().importStatus().isEmpty(); },
            60000);
    }
};

// Searches nested children too, and gives null for a name that no button has.
QPushButton* button(QWidget& w, const char* name)
{
    return w.findChild<QPushButton*>(QString::fromLatin1(name));
}

TEST(DemoWelcomeBanner, ShowsAfterAFirstRunLoadsWhileImportingAndPutsTheStationOnAir)
{
    // Each pass needs a fresh station, since either click ends the welcome for good on the one it
    // was made on.
    for (const bool onAir : {true, false}) {
        SCOPED_TRACE(onAir ? "Put It On Air" : "Not Now");
        DemoScreens s;
        DemoWelcomeBanner banner(s.demo, s.station.state().dj(), s.station.state().library());
        banner.resize(1000, 60);
        EXPECT_TRUE(banner.isHidden()) << "no room at all while nobody asked for it";

        s.demo.install(true);
        // The first step of the imports comes with the finish: the key waits for them.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !s.demo.busy(); }, 60000));
        EXPECT_FALSE(banner.isHidden());
        // On a quick machine the imports can be over by now, so the waiting look of the key is
        // checked only while a status is there.
        if (!s.station.state().library().importer().importStatus().isEmpty()) {
            EXPECT_EQ(button(banner, "putOnAir")->text(), "Loading…");
            EXPECT_FALSE(button(banner, "putOnAir")->isEnabled());
        }
        ASSERT_TRUE(s.settled());
        EXPECT_EQ(button(banner, "putOnAir")->text(), "Put It On Air");
        ASSERT_TRUE(button(banner, "putOnAir")->isEnabled());
        if (onAir)
            test::saveScreenshot(banner, "demo-welcome-banner");

        QTest::mouseClick(button(banner, onAir ? "putOnAir" : "notNow"), Qt::LeftButton);
        EXPECT_TRUE(banner.isHidden());
        EXPECT_FALSE(s.demo.showWelcome());
        // Checks both passes at once: with onAir true the mode must be automatic, with false it
        // must be another one.
        EXPECT_EQ(s.station.state().engine().mode() == PlayoutEngine::Mode::automatic, onAir);
    }
}

TEST(DemoSettingsPanel, InstallsAndAfterAConfirmationRemoves)
{
    DemoScreens s;
    DemoSettingsPanel panel(s.demo);
    panel.resize(420, 220);
    panel.show();
    // The first label is the panel's description. Its text is replaced in place, so this pointer
    // is used through install and removal.
    auto* text = panel.findChildren<QLabel*>().front();
    EXPECT_TRUE(text->text().startsWith("Install a ready-to-play demo station"));
    test::saveScreenshot(panel, "demo-settings-panel");

    QTest::mouseClick(button(panel, "installDemo"), Qt::LeftButton);
    EXPECT_FALSE(button(panel, "installDemo")->isEnabled()) << "disabled while it installs";
    EXPECT_EQ(panel.findChild<QLabel*>("demoStatus")->text(), "Setting up the demo station…");
    ASSERT_TRUE(s.settled());
    EXPECT_TRUE(text->text().startsWith("The demo station is installed"));
    EXPECT_TRUE(button(panel, "installDemo")->isHidden());
    test::saveScreenshot(panel, "demo-settings-panel-installed");

    // Opens the confirmation and presses the button with the given role, so the buttons' wording
    // doesn't matter. The click on the key returns while the box is still open, which is why the
    // box can be looked up here. A failed ASSERT_TRUE leaves just this lambda, not the test.
    const auto answer = [&](QMessageBox::ButtonRole role) {
        QTest::mouseClick(button(panel, "removeDemo"), Qt::LeftButton);
        auto* box = panel.findChild<QMessageBox*>();
        ASSERT_TRUE(box);
        EXPECT_EQ(box->text(), "Remove the demo station?");
        for (QAbstractButton* b : box->buttons())
            if (box->buttonRole(b) == role)
                b->click();
        // Runs what the press left queued, deferred deletions included, before the next call looks
        // for a box.
        QTest::qWait(0);
    };
    answer(QMessageBox::RejectRole);
    EXPECT_TRUE(s.demo.isInstalled()) << "cancel removes nothing";
    answer(QMessageBox::DestructiveRole);
    EXPECT_FALSE(s.demo.isInstalled());
    EXPECT_TRUE(text->text().startsWith("Install a ready-to-play demo station"));
    EXPECT_EQ(panel.findChild<QLabel*>("demoStatus")->text(),
              "Demo station removed. Your own music, clocks and carts weren't touched.");
}

TEST(DemoSettingsPanel, WhileTheOperatorsOwnMusicImportsBothKeysWaitAndSaySo)
{
    DemoScreens s;
    DemoSettingsPanel panel(s.demo);
    panel.resize(420, 220);
    panel.show();
    auto* status = panel.findChild<QLabel*>("demoStatus");
    // The order counts: the first pass needs a station without the demo, and ends by installing it
    // so that the second has something to remove.
    for (const char* key : {"installDemo", "removeDemo"}) {
        SCOPED_TRACE(key);
        QStringList songs;
        for (int i = 0; i < 3; ++i) {
            // The key is part of the name, as in "own/installDemo 0.wav", so the second pass
            // brings in new files instead of repeating the first ones.
            songs << s.folder.filePath(QStringLiteral("own/%1 %2.wav").arg(QString::fromLatin1(key)).arg(i));
            test::writeTone(songs.back(), 1);
        }
        LibraryStore& library = s.station.state().library();
        library.importer().importFiles(songs, std::nullopt, TrackType::music);
        ASSERT_TRUE(s.demo.importing());
        EXPECT_FALSE(button(panel, key)->isEnabled());
        EXPECT_TRUE(status->isVisibleTo(&panel));
        EXPECT_EQ(status->text(), "Wait for the library import to finish.");
        ASSERT_TRUE(s.settled());
        EXPECT_TRUE(button(panel, key)->isEnabled());
        // Another text may stand here once the import is over; only the request to wait must be
        // gone.
        EXPECT_NE(status->text(), "Wait for the library import to finish.");
        if (QString(key) == "installDemo") {
            // No status: the key keeps its own width and the row's room stays free.
            EXPECT_FALSE(status->isVisibleTo(&panel));
            EXPECT_LT(button(panel, key)->width(), panel.width() / 2);
            s.demo.install(false);
            ASSERT_TRUE(s.settled());
        }
    }
}

TEST(DemoSettingsPanel, WithoutDemoAudioTheInstallKeyIsDisabled)
{
    test::ScreenStation station;
    // An empty folder stands for missing demo audio.
    QTemporaryDir nothing;
    DemoStation demo{station.state().library(), station.state().clocks(), station.state().carts(),
                     station.state().stationIDProduction(), DemoStation::Sources{nothing.path(), {}}};
    DemoSettingsPanel panel(demo);
    EXPECT_FALSE(button(panel, "installDemo")->isEnabled());
}

} // namespace
} // namespace quorvane
