/*
 * Checks the two decks inside a real transport bar, since a deck's text depends on the engine, the
 * mixer and the queue together. A deck with nothing loaded shows the head of the queue; a deck on
 * air shows its song, and its badge also follows the fader and the mute of its channel. Drops go
 * through Qt's own drag events, and their effect depends on whether the target deck is on air. Two
 * further tests try the progress fraction and the channel recovery without any widget.
 */
#include "ScreenStation.h"
#include "Screenshots.h"
#include "playout/DeckState.h"
#include "playout/PlayoutEngine.h"
#include "scheduling/AutoDJ.h"
#include "scheduling/AutoDJRules.h"
#include "ui/screens/shell/DeckHeadline.h"
#include "ui/screens/shell/ThinProgress.h"
#include "ui/screens/shell/TransportBar.h"
#include "ui/screens/shell/TransportDeck.h"
#include "ui/toolkit/Rack.h"

#include <QMimeData>
#include <QTest>

#include <gtest/gtest.h>

namespace quorvane {
namespace {

class TransportDeckTest : public testing::Test {
protected:
    void SetUp() override
    {
        bar = std::make_unique<TransportBar>(station.stores());
        bar->resize(1336, 150);
        bar->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(bar.get()));
    }
    void TearDown() override { bar.reset(); }

    const StationStores& stores() { return station.stores(); }
    PlayoutEngine& engine() { return station.state().engine(); }
    MixerState& mixer() { return engine().mixer(); }
    /// The deck on air, after PLAY with one song queued.
    int playOne(const QString& title = QStringLiteral("Song"))
    {
        // Replaces the whole queue, so the song started next is this one. It lasts 40 s and has
        // played 0.5 s when the function returns; later timings build on that.
        stores().dj.setQueue({autodj::operatorItem(station.addTrack(title, "Band", 40))});
        stores().dj.playNext();
        station.run(0.5);
        for (int i = 0; i < 2; ++i)
            if (engine().deckState(i).isOnAir())
                return i;
        // Reported as a failure that does not stop the test, and 0 is returned so that the caller
        // still has a valid deck number.
        ADD_FAILURE() << "nothing on air";
        return 0;
    }
    void drop(TransportDeck* deck, const QString& text)
    {
        // The events only point to this data, and sendEvent() delivers them before it returns, so
        // a local object lives long enough.
        QMimeData data;
        data.setText(text);
        const QPointF at = QRectF(deck->rect()).center();
        // A drop follows an enter, as in a real drag. The highlight must come on with the enter
        // and go off with the drop, whatever the text turns out to be.
        QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(deck, &enter);
        EXPECT_TRUE(deck->targeted());
        QDropEvent dropped(at, Qt::CopyAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(deck, &dropped);
        EXPECT_TRUE(dropped.isAccepted());
        EXPECT_FALSE(deck->targeted());
    }

    test::ScreenStation station;
    std::unique_ptr<TransportBar> bar;
};

TEST_F(TransportDeckTest, IdleDecksShowEmptyOrTheSameNextItem)
{
    // With nothing on air, neither deck is preferred: both must show the same thing, first the
    // empty text and later the same queued item.
    for (int i = 0; i < 2; ++i) {
        const DeckDisplay& d = bar->deck(i)->shown();
        EXPECT_EQ(d.status, "EMPTY");
        EXPECT_EQ(d.statusColor, Rack::current().cyan);
        EXPECT_EQ(d.title, "— DROP A TRACK HERE —");
        EXPECT_EQ(d.titleColor, Rack::current().textDim);
        EXPECT_TRUE(d.artist.isEmpty());
        EXPECT_EQ(d.time, "0:00 / \u22120:00");
        EXPECT_EQ(d.level, 0);
    }
    // The remaining time of a queued item is its playing length.
    const struct {
        // Playing length is cue-out minus cue-in: 195 - 2 = 193 s, shown as 3:13. A cue-out of 0
        // or -1 means none is set and the full 200 s count, shown as 3:20. A length of 0.2 s shows
        // as 0:01, not as nothing left.
        double duration, cueIn, cueOut;
        const char* time;
    } cases[] = {
        {200, 2, 195, "0:00 / \u22123:13"},
        {200, 0, 0, "0:00 / \u22123:20"},
        {200, 0, -1, "0:00 / \u22123:20"},
        {0.2, 0, -1, "0:00 / \u22120:01"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.time);
        Track t;
        t.title = QStringLiteral("Next one");
        t.artist = QStringLiteral("Someone");
        t.duration = c.duration;
        t.cueIn = c.cueIn;
        t.cueOut = c.cueOut;
        stores().dj.setQueue({autodj::operatorItem(t)});
        for (int i = 0; i < 2; ++i) {
            const DeckDisplay& d = bar->deck(i)->shown();
            EXPECT_EQ(d.status, "CUED");
            EXPECT_EQ(d.title, "Next one");
            EXPECT_EQ(d.artist, "Someone");
            EXPECT_EQ(d.titleColor, Rack::current().cyan);
            EXPECT_EQ(d.time, c.time);
        }
    }
}

TEST_F(TransportDeckTest, StatusFollowsTheDeckAndItsChannel)
{
    const int onAir = playOne();
    // Deck numbers and mixer channels are separate types; deck 0 plays through channel A and deck
    // 1 through channel B.
    const MixerChannel channel = onAir == 0 ? MixerChannel::deckA : MixerChannel::deckB;
    TransportDeck* deck = bar->deck(onAir);
    EXPECT_EQ(deck->shown().status, "ON AIR");
    EXPECT_EQ(deck->shown().titleColor, Rack::current().amber);
    EXPECT_EQ(deck->toolTip(), "Drop a track here to play it now");
    EXPECT_EQ(bar->deck(1 - onAir)->toolTip(), "Drop a track here to play it next");
    EXPECT_EQ(bar->deck(1 - onAir)->shown().status, "EMPTY");

    // -60 dB is low enough to count as a closed fader. The song is still playing, but the badge
    // warns that it cannot be heard.
    mixer().setGain(channel, -60);
    EXPECT_EQ(deck->shown().status, "FADER DOWN");
    EXPECT_EQ(deck->shown().statusColor, Rack::current().red);
    // One click on the badge brings the fader back to 0 dB.
    QTest::mouseClick(deck->findChild<DeckHeadline*>("headline"), Qt::LeftButton, {},
                      deck->findChild<DeckHeadline*>("headline")->badgeRect().center().toPoint());
    EXPECT_EQ(mixer().gainDB(channel), 0);
    EXPECT_EQ(deck->shown().status, "ON AIR");
    mixer().toggleMute(channel);
    EXPECT_EQ(deck->shown().status, "MUTED");
    // The second toggle lifts the mute again, so the rest of the test starts from an audible
    // channel.
    mixer().toggleMute(channel);

    // The song's last 15 seconds count down in red; while the next crosses over it is OUT.
    station.run(40 - 0.5 - 16);
    EXPECT_EQ(deck->shown().timeColor, Rack::current().textPrimary);
    station.run(2);
    EXPECT_EQ(deck->shown().timeColor, Rack::current().red);
    stores().dj.setQueue({autodj::operatorItem(station.addTrack("Second", "Band", 40))});
    stores().dj.playNext();
    // Half a second into the change both decks are busy: the old song is fading out on this one
    // while the other is already on air.
    station.run(0.5);
    EXPECT_EQ(deck->shown().status, "OUT");
    EXPECT_EQ(deck->shown().statusColor, Rack::current().amber);
    EXPECT_EQ(bar->deck(1 - onAir)->shown().status, "ON AIR");
}

TEST(ThinProgressFraction, ClampedAndSafeOverAZeroTotal)
{
    // A total of 0 must not divide: 0 of 0 is empty and 5 of 0 is full. Otherwise the result is
    // held between 0 and 1, so 15 of 10 gives 1 and -1 of 10 gives 0.
    const struct {
        double value, total, fraction;
    } cases[] = {{0, 0, 0}, {5, 0, 1}, {15, 10, 1}, {5, 10, 0.5}, {-1, 10, 0}, {0, 1, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(ThinProgress::fraction(c.value, c.total), c.fraction) << c.value << " / " << c.total;
}

// Recovery changes as little as it can: a mute is always lifted, but the fader moves to 0 dB only
// from the bottom. A channel muted at -20 dB therefore comes back at -20 dB.
TEST(TransportDeckRecovery, TheBadgeBringsASilentChannelBack)
{
    test::ScreenStation station;
    MixerState& mixer = station.state().engine().mixer();
    const struct {
        bool muted;
        float gain;
        bool mutedAfter;
        float gainAfter;
    } cases[] = {
        {false, -60, false, 0},   // fader down
        {true, -20, false, -20},  // muted: the fader stays
        {true, -60, false, 0},    // both
        {false, -20, false, -20}, // audible: nothing changes
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.muted << " " << c.gain);
        mixer.setGain(MixerChannel::deckB, c.gain);
        // Mute can only be toggled here, so it is switched only when the state left by the case
        // before differs from the one wanted.
        if (mixer.isMuted(MixerChannel::deckB) != c.muted)
            mixer.toggleMute(MixerChannel::deckB);
        TransportDeck::recoverChannel(mixer, MixerChannel::deckB);
        EXPECT_EQ(mixer.isMuted(MixerChannel::deckB), c.mutedAfter);
        EXPECT_EQ(mixer.gainDB(MixerChannel::deckB), c.gainAfter);
    }
}

TEST_F(TransportDeckTest, ADropQueuesOnTheOffAirDeckAndPlaysOnTheOnAirDeck)
{
    const int onAir = playOne(QStringLiteral("Playing"));
    const Track dropped = station.addTrack("Dropped", "Guest", 40);
    // The payload is "track:" and the track's id. On the off-air deck it goes to the front of the
    // queue and leaves the playing song alone.
    drop(bar->deck(1 - onAir), QStringLiteral("track:%1").arg(dropped.id));
    ASSERT_FALSE(stores().dj.queue().empty());
    EXPECT_EQ(stores().dj.queue().front().track.id, dropped.id);
    EXPECT_EQ(engine().nowPlaying()->title, "Playing") << "the off-air deck only queues";
    EXPECT_EQ(bar->deck(onAir)->shown().status, "ON AIR");

    const Track now = station.addTrack("Right now", "Guest", 40);
    drop(bar->deck(onAir), QStringLiteral("track:%1").arg(now.id));
    // Checked without running the station, so the drop itself must have switched to the new track.
    EXPECT_EQ(engine().nowPlaying()->id, now.id);

    // Text that is not a payload is accepted and changes nothing.
    const std::vector<QueueItem> before = stores().dj.queue();
    drop(bar->deck(0), QStringLiteral("rm -rf /"));
    EXPECT_EQ(stores().dj.queue(), before);
}

TEST_F(TransportDeckTest, ADragOverTheDeckLightsItUntilItLeaves)
{
    TransportDeck* deck = bar->deck(0);
    QMimeData data;
    data.setText(QStringLiteral("track:1"));
    QDragEnterEvent enter(deck->rect().center(), Qt::CopyAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(deck, &enter);
    EXPECT_TRUE(deck->targeted());
    test::saveScreenshot(*deck, QStringLiteral("deck-targeted"));
    QDragLeaveEvent leave;
    QApplication::sendEvent(deck, &leave);
    EXPECT_FALSE(deck->targeted());

    // This drag carries a picture and no text. The highlight was already off after the leave, so
    // finding it on would mean that this enter event lit it.
    QMimeData image;
    image.setImageData(QImage(4, 4, QImage::Format_RGB32));
    QDragEnterEvent other(deck->rect().center(), Qt::CopyAction, &image, Qt::LeftButton, {});
    QApplication::sendEvent(deck, &other);
    EXPECT_FALSE(deck->targeted()) << "only text is taken";
}

} // namespace
} // namespace quorvane
