/*
 * Runs the transport bar alone on a test station and checks both directions: clicks on its keys
 * must change the engine, the queue or the mic, and changes in those must show on its keys, badges
 * and lines. Station time moves only when a test runs the station or sets its clock, so what is
 * read straight after a click is the click's own effect. Several tests concern the one status
 * line, which shows dead air before news, and news before a storage problem.
 */
#include "ScreenStation.h"
#include "Screenshots.h"
#include "playout/NowPlayingCenter.h"
#include "playout/PlayoutEngine.h"
#include "carts/CartBank.h"
#include "core/Database.h"
#include "core/StorageStatus.h"
#include "scheduling/AutoDJ.h"
#include "scheduling/AutoDJRules.h"
#include "scheduling/ClockStore.h"
#include "voice/LiveMic.h"
#include "ui/screens/shell/CartLine.h"
#include "ui/screens/shell/ClockLine.h"
#include "ui/screens/shell/ModeSwitch.h"
#include "ui/screens/shell/TransportBar.h"
#include "ui/screens/shell/TransportDeck.h"
#include "ui/screens/shell/TransportKey.h"
#include "ui/toolkit/LED.h"
#include "ui/toolkit/Rack.h"

#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

namespace quorvane {

// Gives the storage test the database behind the app state. It stands outside the unnamed
// namespace because a type declared in there would be a different type from one of this name in
// any other file.
struct AppStateTestAccess {
    static Database& db(const AppState& state) { return state.db(); }
};

namespace {

const QString kQueueEmpty = QStringLiteral("Queue is empty — add tracks or check your clocks");

class TransportBarTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The bar works on the station's stores, so it is built after the station and released
        // before it, in TearDown.
        bar = std::make_unique<TransportBar>(station.stores());
        bar->resize(1336, 150);
        bar->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(bar.get()));
    }
    void TearDown() override { bar.reset(); }

    void click(QWidget* w) { QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center()); }
    // Handles queued events in 20 short passes, since one event may post another. It does not wait
    // for time to pass, so it suits work that is already queued, not timers that are still to
    // fire.
    void settle()
    {
        for (int i = 0; i < 20; ++i)
            QCoreApplication::processEvents();
    }
    /// Three songs queued by the operator.
    void queueSongs()
    {
        // Each song has its own title and artist, so a check can tell by title which one is
        // playing. setQueue() gets the whole list at once.
        std::vector<QueueItem> queue;
        for (int i = 0; i < 3; ++i)
            queue.push_back(autodj::operatorItem(
                station.addTrack(QStringLiteral("Song %1").arg(i), QStringLiteral("Band %1").arg(i), 30)));
        stores().dj.setQueue(queue);
    }
    const StationStores& stores() { return station.stores(); }

    test::ScreenStation station;
    std::unique_ptr<TransportBar> bar;
};

TEST_F(TransportBarTest, IdleKeysAndPlayWithNothingToPlay)
{
    EXPECT_FALSE(bar->findChild<TransportKey*>("stopKey")->isEnabled());
    EXPECT_EQ(bar->findChild<TransportKey*>("playKey")->title(), "PLAY");
    EXPECT_EQ(bar->findChild<TransportKey*>("micKey")->title(), "MIC OFF");
    EXPECT_EQ(bar->findChild<TransportKey*>("micKey")->toolTip(), "Put the microphone on air (Ctrl+Shift+M)");
    EXPECT_TRUE(bar->findChild<QLabel*>("statusLine")->isHidden());
    EXPECT_EQ(bar->findChild<ModeSwitch*>("modeSwitch")->mode(), PlayoutEngine::Mode::manual);
    EXPECT_FALSE(bar->findChild<ModeSwitch*>("modeSwitch")
                     ->findChild<QAbstractButton*>("manualCell")
                     ->findChild<LED*>()
                     ->pulsing());
    test::saveScreenshot(*bar, QStringLiteral("transport-idle"));

    // STOP is disabled while idle, so this click must do nothing.
    click(bar->findChild<TransportKey*>("stopKey"));
    EXPECT_EQ(stores().engine.mode(), PlayoutEngine::Mode::manual);
    // With an empty queue PLAY cannot start the engine; the reason appears on the status line, in
    // the dim colour of ordinary news.
    click(bar->findChild<TransportKey*>("playKey"));
    EXPECT_FALSE(stores().engine.isPlaying());
    EXPECT_FALSE(bar->findChild<QLabel*>("statusLine")->isHidden());
    EXPECT_EQ(bar->findChild<QLabel*>("statusLine")->text(), kQueueEmpty);
    EXPECT_EQ(bar->findChild<QLabel*>("statusLine")->palette().color(QPalette::WindowText),
              Rack::current().textDim);
    test::saveScreenshot(*bar, QStringLiteral("transport-status"));
    // An empty status text is how news is taken back, and with nothing else to say the line hides.
    station.state().engine().setStatus(QString());
    EXPECT_TRUE(bar->findChild<QLabel*>("statusLine")->isHidden());
}

TEST_F(TransportBarTest, AutoPlaysNextMovesOnAndStopFadesToManualKeepingTheQueue)
{
    queueSongs();
    // AUTO starts the first queued song by itself: the engine is checked before any station time
    // is run and without a click on PLAY.
    click(bar->findChild<ModeSwitch*>("modeSwitch")->findChild<QAbstractButton*>("autoCell"));
    ASSERT_TRUE(stores().engine.isPlaying());
    EXPECT_EQ(bar->findChild<ModeSwitch*>("modeSwitch")->mode(), PlayoutEngine::Mode::automatic);
    EXPECT_TRUE(bar->findChild<ModeSwitch*>("modeSwitch")
                    ->findChild<QAbstractButton*>("autoCell")
                    ->findChild<LED*>()
                    ->isBreathing());
    EXPECT_TRUE(bar->findChild<TransportKey*>("stopKey")->isEnabled());
    EXPECT_EQ(bar->findChild<TransportKey*>("playKey")->title(), "NEXT");
    EXPECT_EQ(bar->findChild<TransportKey*>("playKey")->toolTip(), "Skip to the next item");
    station.run(1);
    // Which deck plays and which holds the next song is not fixed here, so the two badges are
    // sorted before they are compared.
    QStringList badges{bar->deck(0)->shown().status, bar->deck(1)->shown().status};
    badges.sort();
    EXPECT_EQ(badges, QStringList({"CUED", "ON AIR"}));
    EXPECT_EQ(stores().nowPlaying.current().title, "Song 0");

    // The same key now acts as NEXT: while something plays, a click moves on to the following
    // item.
    click(bar->findChild<TransportKey*>("playKey"));
    station.run(0.5);
    EXPECT_EQ(stores().engine.nowPlaying()->title, "Song 1");
    EXPECT_EQ(bar->findChild<TransportKey*>("playKey")->title(), "NEXT");
    test::saveScreenshot(*bar, QStringLiteral("transport-playing"));

    // MANUAL while a song plays lets it play on.
    click(bar->findChild<ModeSwitch*>("modeSwitch")->findChild<QAbstractButton*>("manualCell"));
    EXPECT_EQ(stores().engine.mode(), PlayoutEngine::Mode::manual);
    EXPECT_TRUE(stores().engine.isPlaying());

    // Back to AUTO first, so that STOP has a mode to change; the click on MANUAL above had already
    // left it.
    click(bar->findChild<ModeSwitch*>("modeSwitch")->findChild<QAbstractButton*>("autoCell"));
    // Copied after AUTO and just before STOP, so any difference later comes from STOP alone.
    const std::vector<QueueItem> queued = stores().dj.queue();
    click(bar->findChild<TransportKey*>("stopKey"));
    EXPECT_EQ(stores().engine.mode(), PlayoutEngine::Mode::manual);
    // No station time is run after STOP. The engine and the now-playing text must report the end
    // at once, not when a fade is over.
    EXPECT_TRUE(stores().nowPlaying.current().title.isEmpty());
    EXPECT_FALSE(stores().engine.isPlaying());
    EXPECT_EQ(stores().dj.queue(), queued);
    EXPECT_FALSE(bar->findChild<TransportKey*>("stopKey")->isEnabled());
    EXPECT_EQ(bar->findChild<TransportKey*>("playKey")->title(), "PLAY");
}

TEST_F(TransportBarTest, AutoClickedAgainRefillsTheQueue)
{
    for (int i = 0; i < 6; ++i)
        station.addTrack(QStringLiteral("Tune %1").arg(i), QStringLiteral("Act %1").arg(i), 200);
    station.scheduleClock(QStringLiteral("Morning"), {ClockSlot{}, ClockSlot{}});
    click(bar->findChild<ModeSwitch*>("modeSwitch")->findChild<QAbstractButton*>("autoCell"));
    ASSERT_FALSE(stores().dj.queue().empty());
    // The mode stays automatic while the queue is emptied. No time is run before the second click,
    // so it is the click on the already chosen mode that must fill the queue again.
    stores().dj.clearQueue();
    ASSERT_TRUE(stores().dj.queue().empty());
    click(bar->findChild<ModeSwitch*>("modeSwitch")->findChild<QAbstractButton*>("autoCell"));
    EXPECT_FALSE(stores().dj.queue().empty());
}

TEST_F(TransportBarTest, DeadAirOutranksTheStatusText)
{
    // The track lasts 60 s and is still playing after the 8 s run below, so the alarm comes during
    // an item and not because the music ended.
    stores().dj.setQueue({autodj::operatorItem(station.addTrack("Quiet", "Nobody", 60, true))});
    click(bar->findChild<TransportKey*>("playKey"));
    ASSERT_TRUE(stores().engine.isPlaying());
    station.state().engine().setStatus(QStringLiteral("Something to say"));
    EXPECT_EQ(bar->findChild<QLabel*>("statusLine")->text(), "Something to say");
    station.run(8); // longer than the dead-air time of 6 s
    ASSERT_TRUE(stores().engine.deadAir());
    // The status text set above was never cleared. DEAD AIR shows because it ranks higher, not
    // because the line was free.
    EXPECT_EQ(bar->findChild<QLabel*>("statusLine")->text(), "DEAD AIR");
    EXPECT_EQ(bar->findChild<QLabel*>("statusLine")->palette().color(QPalette::WindowText),
              Rack::current().red);
    EXPECT_FALSE(bar->findChild<QLabel*>("statusLine")->isHidden());
}

TEST_F(TransportBarTest, AStorageProblemStandsOnTheStatusLineWheneverThereIsNoNews)
{
    Database& db = AppStateTestAccess::db(station.state());
    // Capping the database at its present number of pages imitates a full disk: SQLite then
    // refuses any write that needs a new page. A value of 20,000 characters does not fit in one
    // page of the default 4,096 bytes, so the insert fails.
    const int64_t pages = db.query("PRAGMA page_count", {}, [](const DBRow& r) { return r.int64(0); }).at(0);
    ASSERT_TRUE(db.exec(QString("PRAGMA max_page_count = %1").arg(pages)));
    EXPECT_FALSE(db.exec("INSERT INTO meta VALUES('filler', ?)", {QString(20000, 'x')}));
    const QString problem = stores().storage.problem();
    // Only the ending is compared, so the test does not depend on how the message names what can't
    // be written.
    ASSERT_TRUE(
        problem.endsWith("can't be written: the disk is full; nothing will be saved until there is room."))
        << problem.toStdString();
    EXPECT_FALSE(bar->findChild<QLabel*>("statusLine")->isHidden());
    EXPECT_EQ(bar->findChild<QLabel*>("statusLine")->text(), problem);
    EXPECT_EQ(bar->findChild<QLabel*>("statusLine")->palette().color(QPalette::WindowText),
              Rack::current().amber);
    test::saveScreenshot(*bar, "transport-bar-storage-problem");

    station.state().engine().setStatus(QStringLiteral("Something to say"));
    EXPECT_EQ(bar->findChild<QLabel*>("statusLine")->text(), "Something to say") << "news goes first";
    // Clearing the news must bring the problem back without another failed write, so the bar has
    // to look at the storage state again here.
    station.state().engine().setStatus(QString());
    EXPECT_EQ(bar->findChild<QLabel*>("statusLine")->text(), problem) << "and the problem stands again";

    // With 1,000 more pages allowed, the same insert goes through. After that there is neither
    // news nor a problem, and the line hides.
    ASSERT_TRUE(db.exec(QString("PRAGMA max_page_count = %1").arg(pages + 1000)));
    ASSERT_TRUE(db.exec("INSERT INTO meta VALUES('filler', ?)", {QString(20000, 'x')}));
    EXPECT_TRUE(bar->findChild<QLabel*>("statusLine")->isHidden()) << "room again";
}

TEST_F(TransportBarTest, TheClockLineFollowsTheHourOnTheStationClock)
{
    const std::optional<int64_t> afternoon = stores().clocks.createClock(QStringLiteral("Afternoon mix"), {});
    const std::optional<int64_t> drive = stores().clocks.createClock(QStringLiteral("Drive time"), {});
    ASSERT_TRUE(afternoon && drive);
    // Hour 14 keeps its clock in both rounds; only hour 15 changes. An hour with no clock must
    // read NO CLOCK, not go on showing the one before.
    stores().clocks.write(*afternoon, 0, 14);
    const struct {
        std::optional<int64_t> at15;
        const char* before;
        const char* after;
    } cases[] = {{drive, "AFTERNOON MIX", "DRIVE TIME"}, {std::nullopt, "AFTERNOON MIX", "NO CLOCK"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.after);
        stores().clocks.write(c.at15, 0, 15);
        stores().clocks.notifyPlanChanged();
        // One second before the hour, so that advance(1) crosses from 14:59:59 to 15:00:00. The
        // second round sets the time back to the same point.
        station.clock().set(test::ScreenStation::at(14, 59, 59));
        // The station clock is moved by hand, so the line is told to read it again instead of
        // waiting for a timer.
        bar->findChild<ClockLine*>("clockLine")->refresh();
        EXPECT_EQ(bar->findChild<ClockLine*>("clockLine")->clockName(), c.before);
        const QString before = bar->findChild<ClockLine*>("clockLine")->timeText();
        // Only minutes and seconds are compared, which holds for a 12-hour and a 24-hour display
        // alike.
        EXPECT_TRUE(before.contains("59:59")) << before.toStdString();
        station.clock().advance(1);
        bar->findChild<ClockLine*>("clockLine")->refresh();
        EXPECT_EQ(bar->findChild<ClockLine*>("clockLine")->clockName(), c.after);
        EXPECT_TRUE(bar->findChild<ClockLine*>("clockLine")->timeText().contains("00:00"));
    }
}

TEST_F(TransportBarTest, TheMicKeyPutsTheMicOnAndOffAir)
{
    click(bar->findChild<TransportKey*>("micKey"));
    // The mic's answer may come through posted events, so the queue is worked off before the state
    // is read.
    settle();
    ASSERT_TRUE(stores().liveMic.onAir()) << stores().liveMic.status().toStdString();
    EXPECT_EQ(bar->findChild<TransportKey*>("micKey")->title(), "MIC ON");
    EXPECT_TRUE(bar->findChild<TransportKey*>("micKey")->isLit());
    EXPECT_TRUE(bar->findChild<TransportKey*>("micKey")->findChild<LED*>("lamp")->isBreathing());
    EXPECT_EQ(bar->findChild<TransportKey*>("micKey")->toolTip(),
              "Take the microphone off air (Ctrl+Shift+M)");
    click(bar->findChild<TransportKey*>("micKey"));
    settle();
    EXPECT_FALSE(stores().liveMic.onAir());
    EXPECT_EQ(bar->findChild<TransportKey*>("micKey")->title(), "MIC OFF");

    // A microphone that will not open leaves the key off.
    station.mic().opens = false;
    click(bar->findChild<TransportKey*>("micKey"));
    settle();
    EXPECT_FALSE(stores().liveMic.onAir());
    EXPECT_EQ(bar->findChild<TransportKey*>("micKey")->title(), "MIC OFF");
}

TEST_F(TransportBarTest, TheCartLineShowsOnlyWhileACartIsAnnounced)
{
    EXPECT_TRUE(bar->findChild<CartLine*>("cartLine")->isHidden());
    const Track jingle = station.addTrack("Top of the hour", "", 3);
    ASSERT_TRUE(stores().carts.assign(0, jingle.path));
    stores().carts.setName(0, QStringLiteral("Top of the hour"));
    // The line follows what is announced, not what is sounding, so carts are included in the
    // announcements before one is fired.
    stores().nowPlaying.setIncludeCarts(true);
    stores().carts.trigger(0);
    // 0.2 s into a cart of 3 s, so it is still playing when the line is checked.
    station.run(0.2);
    ASSERT_TRUE(stores().nowPlaying.current().isCart);
    EXPECT_FALSE(bar->findChild<CartLine*>("cartLine")->isHidden());
    EXPECT_EQ(bar->findChild<CartLine*>("cartLine")->title(), stores().nowPlaying.current().title);
    test::saveScreenshot(*bar, QStringLiteral("transport-cart"));

    stores().dj.setQueue({autodj::operatorItem(station.addTrack("Song", "Band", 30))});
    click(bar->findChild<TransportKey*>("playKey"));
    // By now 4.2 s have run since the cart was fired, longer than its 3 s, and the 30 s song is
    // still going, so the announcement has passed to the song.
    station.run(4);
    ASSERT_FALSE(stores().nowPlaying.current().isCart);
    EXPECT_TRUE(bar->findChild<CartLine*>("cartLine")->isHidden());
}

} // namespace
} // namespace quorvane
