/*
 * Checks which record listeners are shown as songs, carts, next-song changes and stops arrive in
 * different orders. The song's record lives on behind an announced cart, so the end of the cart
 * can bring back the song, or idle if the program was stopped meanwhile. The tests call the center
 * directly and then read its current record, its history and its change signal. Where a center is
 * created, a TempStation comes first.
 */
#include "playout/NowPlayingCenter.h"

#include "core/Clock.h"
#include "support/TempStation.h"
#include "core/UserDefaults.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace quorvane;

namespace {
Track song(const QString& title, const QString& artist = "Artist")
{
    Track t;
    t.title = title;
    t.artist = artist;
    t.duration = 200;
    t.cueIn = 3;
    t.cueOut = -1;
    return t;
}
} // namespace

TEST(NowPlayingCenter, AnnouncesThePlayingLengthOfTheTrack)
{
    test::TempStation station;
    NowPlayingCenter center;
    // The length runs from cue-in to cue-out. -1 and 250 both end at the 200 s duration, giving
    // 200 - 3 = 197, and the 0.2 s span is raised to 0.5.
    struct Case {
        double cueIn, cueOut, expected;
    } cases[] = {{3, -1, 197}, {3, 250, 197}, {0, 0.2, 0.5}, {10, 100, 90}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cueOut);
        Track t = song("A");
        t.cueIn = c.cueIn;
        t.cueOut = c.cueOut;
        center.update(t, "Music", std::nullopt);
        EXPECT_DOUBLE_EQ(center.current().duration, c.expected);
    }
}

TEST(NowPlayingCenter, DisplayJoinsArtistAndTitle)
{
    NowPlayingInfo info;
    info.title = "Song";
    EXPECT_EQ(info.display(), "Song");
    info.artist = "Band";
    EXPECT_EQ(info.display(), "Band - Song");
}

TEST(NowPlayingCenter, SongStartPublishesEvenAnEqualRecord)
{
    test::TempStation station;
    SimulatedClock clock(1000);
    NowPlayingCenter center;
    QSignalSpy spy(&center, &NowPlayingCenter::currentChanged);
    center.update(song("A"), "Music / Pop", song("B", "Next Artist"));
    // Playing the same song twice in a row is two starts, so the equal record must still signal
    // and enter the history again.
    center.update(song("A"), "Music / Pop", song("B", "Next Artist"));
    EXPECT_EQ(spy.count(), 2);
    EXPECT_EQ(center.current().title, "A");
    EXPECT_EQ(center.current().category, "Music / Pop");
    EXPECT_EQ(center.current().nextTitle, "B");
    EXPECT_EQ(center.current().nextArtist, "Next Artist");
    EXPECT_EQ(center.current().startedAt, 1000);
    EXPECT_EQ(center.current().type, TrackType::music);
    EXPECT_EQ(center.history().size(), 2u);
}

TEST(NowPlayingCenter, CartAnnouncementKeepsTheSongToReturnTo)
{
    test::TempStation station;
    NowPlayingCenter center;
    center.update(song("A"), "Music", song("B"));
    center.cartStarted(5, "Jingle", 4);
    EXPECT_TRUE(center.current().isCart);
    EXPECT_EQ(center.current().category, "Cart");
    // The cart's record takes over the song's next title, but carries no artist and no track type.
    EXPECT_EQ(center.current().nextTitle, "B");
    EXPECT_TRUE(center.current().artist.isEmpty());
    EXPECT_FALSE(center.current().type);

    // The next song changes while the cart is announced: both records follow.
    center.updateNext(song("C"));
    EXPECT_EQ(center.current().nextTitle, "C");

    // Only the id that was announced may end the cart; 6 does not match 5.
    center.cartEnded(6); // another pad
    EXPECT_TRUE(center.current().isCart);
    center.cartEnded(5);
    EXPECT_EQ(center.current().title, "A");
    EXPECT_EQ(center.current().nextTitle, "C");

    // STOP during a cart keeps the cart; its end then goes to idle.
    center.cartStarted(7, "Liner", 3);
    center.clear();
    EXPECT_EQ(center.current().title, "Liner");
    center.cartEnded(7);
    EXPECT_EQ(center.current(), NowPlayingInfo::idle());

    // A song start replaces a cart at once; the cart's later end changes nothing.
    center.cartStarted(8, "Sweeper", 2);
    center.update(song("D"), "Music", std::nullopt);
    EXPECT_EQ(center.current().title, "D");
    // The song start already dropped cart 8, so its late end must not put an older record back.
    center.cartEnded(8);
    EXPECT_EQ(center.current().title, "D");
    EXPECT_EQ(center.history().front().title, "D");
}

TEST(NowPlayingCenter, CartsWithoutANameOrWhileSwitchedOffAreNotAnnounced)
{
    test::TempStation station;
    NowPlayingCenter center;
    center.update(song("A"), "Music", std::nullopt);
    center.cartStarted(1, "", 3);
    EXPECT_EQ(center.current().title, "A");

    center.cartStarted(2, "Jingle", 3);
    center.setIncludeCarts(false);
    EXPECT_EQ(center.current().title, "A") << "switching off returns to the song at once";
    center.cartStarted(3, "Jingle", 3);
    EXPECT_EQ(center.current().title, "A");

    // A second center stands for a relaunch: it has to read the switch from the stored settings,
    // where it is kept as a boolean.
    NowPlayingCenter relaunched;
    EXPECT_FALSE(relaunched.includeCarts());
    EXPECT_TRUE(UserDefaults::standard().userValue("nowPlaying.includeCarts").isBool());
}

TEST(NowPlayingCenter, NextAndClearOnAnIdleCenterNeverNotify)
{
    test::TempStation station;
    NowPlayingCenter center;
    QSignalSpy spy(&center, &NowPlayingCenter::currentChanged);
    // With no song there is no record to attach a next title to, so nothing changes and no signal
    // is sent.
    center.updateNext(song("B"));
    center.clear();
    EXPECT_EQ(spy.count(), 0);

    center.update(song("A"), "Music", std::nullopt);
    center.clear();
    EXPECT_EQ(center.current(), NowPlayingInfo::idle());
    EXPECT_EQ(center.history().size(), 1u) << "the history keeps its records";
    // deckInfo is idle now, so a later next song stays unannounced.
    center.updateNext(song("B"));
    EXPECT_EQ(center.current(), NowPlayingInfo::idle());
}

TEST(NowPlayingCenter, HistoryKeepsTheNewest200)
{
    test::TempStation station;
    NowPlayingCenter center;
    // Titles 0 to 200 make 201 starts, one over the limit: "0" drops out, "200" is in front as the
    // newest and "1" is last.
    for (int i = 0; i < 201; ++i)
        center.update(song(QString::number(i)), "Music", std::nullopt);
    ASSERT_EQ(center.history().size(), 200u);
    EXPECT_EQ(center.history().front().title, "200");
    EXPECT_EQ(center.history().back().title, "1");
}
