/*
 * Puts the whole main window on a test station and works it with real clicks and keys, then reads
 * back what the window shows and what the station's stores hold. A tab click swaps the single live
 * screen; a skin change throws the whole widget tree away and builds it again. Station state lives
 * outside the widgets, and so must survive both. Many checks therefore hold a guarded pointer to a
 * widget, cause the change, flush Qt's deferred deletes where needed, and only then ask whether
 * the widget has gone.
 */
#include "ScreenStation.h"
#include "Screenshots.h"
#include "carts/CartBank.h"
#include "carts/CartLoader.h"
#include "playout/NowPlayingCenter.h"
#include "playout/PlayoutEngine.h"
#include "scheduling/AutoDJ.h"
#include "scheduling/AutoDJRules.h"
#include "ui/screens/ContentView.h"
#include "ui/screens/shell/ModeSwitch.h"
#include "ui/screens/shell/TransportDeck.h"
#include "voice/LiveMic.h"
#include "ui/screens/onair/CartButton.h"
#include "ui/screens/onair/CartWallView.h"
#include "ui/screens/onair/OnAirView.h"
#include "ui/screens/shell/AppTab.h"
#include "ui/screens/shell/ProgramView.h"
#include "ui/screens/shell/TransportBar.h"
#include "ui/toolkit/Rack.h"
#include "ui/toolkit/RackTabBar.h"

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace quorvane {
namespace {

// The stored text and the strip label are separate names for a tab: the program tab is stored as
// "Clocks, Schedule & Events" but labelled PROGRAM. Here each tab must come back from its own
// stored text, and the labels must come out in strip order.
TEST(AppTabTest, SevenTabsInStripOrder)
{
    QStringList labels;
    for (AppTab tab : allAppTabs()) {
        labels << stripLabel(tab);
        EXPECT_NE(stripSymbol(tab), RackGlyph::Kind::none);
        EXPECT_EQ(appTabFromRawValue(rawValue(tab)), tab);
    }
    EXPECT_EQ(labels, QStringList({"ON AIR", "STUDIO", "SOUND", "LIBRARY", "PROGRAM", "STREAM", "SETUP"}));
}

TEST(AppTabTest, ATabFromItsExactStoredTextOnly)
{
    // Case and spaces count, so "on air" and "Settings " give no tab. "SOUND" is refused too: it
    // is the strip label, while the stored text is "Station Sound".
    const struct {
        const char* text;
        std::optional<AppTab> tab;
    } cases[] = {
        {"On Air", AppTab::onAir},
        {"on air", std::nullopt},
        {"Settings", AppTab::settings},
        {"Settings ", std::nullopt},
        {"Clocks, Schedule & Events", AppTab::program},
        {"Station Sound", AppTab::sound},
        {"SOUND", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(appTabFromRawValue(QString::fromUtf8(c.text)), c.tab) << c.text;
}

class ContentViewTest : public testing::Test {
protected:
    void SetUp() override
    {
        view = std::make_unique<ContentView>(station.stores());
        view->resize(1360, 840);
        view->show();
        // Clicks are aimed at laid-out rectangles, so no test starts before the window is really
        // on screen.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    }
    // The view was built on the station's stores and has to go before them. Members are destroyed
    // in reverse order, so keep the view declared after the station as well.
    void TearDown() override { view.reset(); }

    void clickTab(AppTab tab)
    {
        RackTabBar* bar = view->tabBar();
        // The enum value doubles as the tab's position in the strip. Reordering one without the
        // other would make each click land on the wrong tab.
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(static_cast<int>(tab)).center().toPoint());
    }

    test::ScreenStation station;
    std::unique_ptr<ContentView> view;
};

TEST_F(ContentViewTest, StartsOnAirAndBuildsOnlyTheSelectedScreen)
{
    EXPECT_EQ(view->tab(), AppTab::onAir);
    EXPECT_EQ(view->tabBar()->selection().toInt(), static_cast<int>(AppTab::onAir));
    // A QPointer turns null when its widget is destroyed, which is how the test sees the screen go
    // without touching freed memory.
    QPointer<QWidget> onAir = view->screen();
    ASSERT_TRUE(qobject_cast<OnAirView*>(onAir));
    test::saveScreenshot(*view, QStringLiteral("window-onair-rack"));

    clickTab(AppTab::program);
    EXPECT_EQ(view->tab(), AppTab::program);
    EXPECT_TRUE(onAir.isNull()) << "the screen left behind is discarded";
    EXPECT_TRUE(qobject_cast<ProgramView*>(view->screen()));
    EXPECT_TRUE(view->findChildren<OnAirView*>().isEmpty());

    // The screen sits below the strip and 12 points in from the sides and the bottom.
    QApplication::processEvents();
    // Both rectangles are mapped into window coordinates before they are compared. QRect::right()
    // is left plus width minus 1, hence the extra 1 below: in a window 1360 wide, a screen from 12
    // with width 1336 has right() 1347, and 1360 - 1347 - 1 = 12.
    const QRect screen(view->screen()->mapTo(view.get(), QPoint()), view->screen()->size());
    const QRect strip(view->tabBar()->mapTo(view.get(), QPoint()), view->tabBar()->size());
    EXPECT_EQ(screen.left(), 12);
    EXPECT_EQ(view->width() - screen.right() - 1, 12);
    EXPECT_EQ(view->height() - screen.bottom() - 1, 12);
    EXPECT_GT(screen.top(), strip.bottom());
    EXPECT_EQ(view->transportBar()->mapTo(view.get(), QPoint()).y(), 10);
}

TEST_F(ContentViewTest, ADeadAirCleanReachesItsPadAfterTheOnAirScreenWent)
{
    const Track take = station.addTrack("Promo Take", "", 3);
    const QString cleaned = station.addTrack("Promo Take cleaned", "", 2).path;
    // The clean holds until the test lets it go, after the wall that asked for it is gone.
    QSemaphore gate;
    CartLoader& loader = station.stores().cartLoader;
    // The semaphore starts at zero, so the cleaner blocks until the test releases it. The release
    // comes from the test's own thread, so the loader has to run the cleaner on another one or
    // this would never finish.
    loader.setCleaner([&gate, cleaned](const QString&, const QString&) {
        gate.acquire();
        return cleaned;
    });
    QSignalSpy cleans(&loader, &CartLoader::cleanFinished);

    // Each way of leaving gets its own slot, so the second round cannot pass on the cart that the
    // first one loaded.
    for (const auto& [slot, leave] : {std::pair<int, const char*>{4, "a tab change"}, {5, "a skin change"}}) {
        SCOPED_TRACE(leave);
        clickTab(AppTab::onAir);
        auto* onAir = qobject_cast<OnAirView*>(view->screen());
        ASSERT_TRUE(onAir);
        QPointer<CartWallView> wall = onAir->findChild<CartWallView*>("cartWall");
        ASSERT_TRUE(wall);
        wall->pads()[size_t(slot)]->loadClean(take.path, false);

        if (slot == 4) {
            clickTab(AppTab::library);
        } else {
            QSignalSpy rebuilt(view.get(), &ContentView::rebuilt);
            Rack::setSkin(StationSkin::ember);
            ASSERT_TRUE(rebuilt.wait());
        }
        // Widgets given to deleteLater() go only when their deferred-delete event is handled.
        // Sending those events here makes the old wall's end certain before the clean is let go.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ASSERT_TRUE(wall.isNull()) << "the wall that asked is gone";

        // Counted before the release, so a signal from the earlier round cannot satisfy the wait
        // below.
        const int before = cleans.count();
        gate.release();
        ASSERT_TRUE(QTest::qWaitFor([&] { return cleans.count() > before; }, 20000));
        const Cart pad = station.stores().carts.cart(slot);
        EXPECT_EQ(pad.path, cleaned);
        EXPECT_EQ(pad.name, "Promo Take") << "named after the chosen file, not the cleaned copy";
    }
}

TEST_F(ContentViewTest, ASkinChangeRebuildsTheTreeAndKeepsTheTab)
{
    clickTab(AppTab::settings);
    QPointer<QWidget> oldScreen = view->screen();
    QPointer<TransportBar> oldBar = view->transportBar();
    // A dialog open over the old tree is closed before the tree goes.
    auto* dialog = new QDialog(oldScreen);
    dialog->show();
    QPointer<QDialog> openDialog = dialog;

    QSignalSpy rebuilt(view.get(), &ContentView::rebuilt);
    Rack::setSkin(StationSkin::ember);
    Rack::setSkin(StationSkin::midnight); // two changes in one turn rebuild once
    // QSignalSpy::wait() needs a signal that arrives while it waits. The rebuild must therefore
    // happen once control is back in the event loop, not inside setSkin(), and that delay is what
    // lets two changes share one rebuild.
    ASSERT_TRUE(rebuilt.wait());
    EXPECT_EQ(rebuilt.count(), 1);
    QTest::qWait(0);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(oldScreen.isNull());
    EXPECT_TRUE(oldBar.isNull());
    EXPECT_TRUE(openDialog.isNull());
    EXPECT_EQ(view->tab(), AppTab::settings);
    EXPECT_EQ(view->tabBar()->selection().toInt(), static_cast<int>(AppTab::settings));
    ASSERT_NE(view->screen(), nullptr);
    // The search covers the whole window, so an old bar left beside the new one would make this 2.
    EXPECT_EQ(view->findChildren<TransportBar*>().size(), 1);
}

TEST_F(ContentViewTest, CtrlShiftMTogglesTheMicFromAnyTab)
{
    view->activateWindow();
    // Qt matches a window shortcut only while its window is active, so the key press would be lost
    // without this wait.
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
    // The mic is never reset between rounds. Each round reads the state first and asks only for a
    // flip, so the shortcut is tried in both directions.
    for (AppTab tab : {AppTab::settings, AppTab::program, AppTab::onAir}) {
        SCOPED_TRACE(stripLabel(tab).toStdString());
        clickTab(tab);
        const bool wasOnAir = station.stores().liveMic.onAir();
        QTest::keyClick(view->screen(), Qt::Key_M, Qt::ControlModifier | Qt::ShiftModifier);
        EXPECT_TRUE(QTest::qWaitFor([&] { return station.stores().liveMic.onAir() != wasOnAir; }));
    }
}

TEST_F(ContentViewTest, AutoFillsTheQueueAndPlaysWhileAPadFiresOverTheMusic)
{
    // Songs of 60 s outlast the 3 s this test runs, so a changed title could only mean that the
    // cart disturbed the music.
    for (int i = 0; i < 8; ++i)
        station.addTrack(QStringLiteral("Track %1").arg(i), QStringLiteral("Artist %1").arg(i), 60);
    station.scheduleClock(QStringLiteral("Daytime"), {ClockSlot{}, ClockSlot{}, ClockSlot{}});
    const Track sting = station.addTrack("Sting", "", 2);
    ASSERT_TRUE(station.stores().carts.assign(3, sting.path));

    auto* autoCell =
        view->transportBar()->findChild<ModeSwitch*>("modeSwitch")->findChild<QAbstractButton*>("autoCell");
    QTest::mouseClick(autoCell, Qt::LeftButton, {}, autoCell->rect().center());
    station.run(2);
    PlayoutEngine& engine = station.state().engine();
    ASSERT_TRUE(engine.isPlaying());
    EXPECT_GE(station.stores().dj.queue().size(), 2u);
    const QString song = engine.nowPlaying()->title;

    station.stores().carts.trigger(3);
    station.run(1);
    EXPECT_TRUE(station.stores().carts.cart(3).isPlaying);
    EXPECT_TRUE(engine.isPlaying());
    EXPECT_EQ(engine.nowPlaying()->title, song);
    // Either deck may have taken the song, so the one on air is looked up rather than assumed.
    const int onAir = engine.deckState(0).isOnAir() ? 0 : 1;
    EXPECT_EQ(view->transportBar()->deck(onAir)->shown().status, "ON AIR");
    EXPECT_EQ(view->transportBar()->deck(onAir)->shown().title, song);
    test::saveScreenshot(*view, QStringLiteral("window-onair-playing"));
}

TEST_F(ContentViewTest, WindowPicturesInThreeSkins)
{
    // For the eye (`make screenshots`): the window at its first size in three skins, a
    // track on air and one queued, so every part of the transport has something to show.
    station.stores().dj.setQueue(
        {autodj::operatorItem(station.addTrack("Morning Light", "The Early Birds", 200)),
         autodj::operatorItem(station.addTrack("Second Cup", "Percolator", 180))});
    station.stores().dj.playNext();
    station.run(1);
    const StationSkin skins[] = {StationSkin::rack, StationSkin::sand, StationSkin::neon};
    for (StationSkin skin : skins) {
        SCOPED_TRACE(rawValue(skin).toStdString());
        // A new spy for each skin, made before the change, so each picture waits for its own
        // rebuild.
        QSignalSpy rebuilt(view.get(), &ContentView::rebuilt);
        Rack::setSkin(skin);
        ASSERT_TRUE(rebuilt.wait());
        QApplication::processEvents();
        test::saveScreenshot(*view, QStringLiteral("window-") + rawValue(skin));
    }
}

} // namespace
} // namespace quorvane
