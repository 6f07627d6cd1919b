/*
 * Checks what the Auto DJ does with text dropped on its queue or on a deck. A payload names a
 * library track as "track:" plus its id or a queue row as "queue:" plus its UUID. The tests look
 * at the resulting queue and at the starts the fake engine has recorded, which tell a track that
 * was started from one that was only queued.
 */
#include "AutoDJFixture.h"

using namespace quorvane;
using namespace quorvane::test;

// Gives each test three songs of 200 s in the library; the queue and the engine start out empty
// and idle.
class AutoDJDropTest : public AutoDJTest {
protected:
    AutoDJDropTest()
    {
        songs = addTracks(3, 200, TrackType::music, "Song");
        a = songs[0];
        b = songs[1];
    }
    QString payload(const Track& t) const { return QStringLiteral("track:%1").arg(t.id); }
    std::vector<Track> songs;
    Track a, b;
};

TEST_F(AutoDJDropTest, QueueDropAppendsKnownTracksInOrder)
{
    // Only the first and last entries can be used. The malformed id, the unknown queue row and the
    // unknown track are skipped without stopping the rest of the drop.
    dj->handleDrop({payload(a), "track:abc", "queue:" + QUuid::createUuid().toString(QUuid::WithoutBraces),
                    "track:424242", payload(b)});
    ASSERT_EQ(dj->queue().size(), 2u);
    EXPECT_EQ(dj->queue()[0].track.id, a.id);
    EXPECT_EQ(dj->queue()[1].track.id, b.id);
    for (const QueueItem& item : dj->queue()) {
        EXPECT_EQ(item.source, "Manual");
        EXPECT_FALSE(item.isAuto);
        EXPECT_EQ(item.transition, Transition::crossfade());
        EXPECT_TRUE(item.plannedStart.has_value());
    }
}

TEST_F(AutoDJDropTest, DeckDropStartsOnTheDeckOnAirOrAnIdleEngine)
{
    // A valid track on the idle engine's deck starts it.
    dj->dropOnDeck({payload(a)}, false);
    ASSERT_EQ(engine.starts.size(), 1u);
    EXPECT_EQ(engine.starts[0].first.id, a.id);
    EXPECT_EQ(engine.starts[0].second, Transition::crossfade());

    // On the other deck while the station plays it only heads the queue...
    dj->dropOnDeck({payload(b)}, false);
    // The count is still 1, so the drop on the other deck started nothing.
    EXPECT_EQ(engine.starts.size(), 1u);
    ASSERT_FALSE(dj->queue().empty());
    EXPECT_EQ(dj->queue().front().track.id, b.id);
    // ...and on the deck on air it starts at once.
    dj->dropOnDeck({payload(songs[2])}, true);
    ASSERT_EQ(engine.starts.size(), 2u);
    EXPECT_EQ(engine.starts[1].first.id, songs[2].id);
}

TEST_F(AutoDJDropTest, QueueRowOnAnIdleDeckMovesAndStarts)
{
    dj->handleDrop({payload(a), payload(b)});
    const QUuid second = dj->queue()[1].id;
    // The UUID is written in capitals and without braces, and must still find its row.
    dj->dropOnDeck({"queue:" + second.toString(QUuid::WithoutBraces).toUpper()}, false);
    ASSERT_EQ(engine.starts.size(), 1u);
    EXPECT_EQ(engine.starts[0].first.id, b.id);
    // The row was moved, not copied: only the first item is left in the queue.
    ASSERT_EQ(dj->queue().size(), 1u);
    EXPECT_EQ(dj->queue()[0].track.id, a.id);
}

TEST_F(AutoDJDropTest, MalformedDeckDropsDoNothingAtAll)
{
    dj->handleDrop({payload(a)});
    const std::vector<QueueItem> before = dj->queue();
    // The row on the queue is real, but its id is written with braces here, and that form is
    // refused like the others. Nothing may change, not even the status text.
    for (const QString& text :
         {QString("track:"), QString("track:abc"), QString("track:424242"), QString("queue:not-a-uuid"),
          "queue:" + before[0].id.toString(), QString("hello")}) {
        SCOPED_TRACE(text.toStdString());
        dj->dropOnDeck({text}, true);
        EXPECT_TRUE(engine.starts.empty());
        EXPECT_EQ(dj->queue(), before);
        EXPECT_EQ(engine.status, "");
    }
    dj->dropOnDeck({}, true);
    EXPECT_TRUE(engine.starts.empty());
}

TEST_F(AutoDJDropTest, MoveToTop)
{
    dj->handleDrop({payload(a), payload(b), payload(songs[2])});
    const std::vector<QueueItem> before = dj->queue();
    dj->moveToTop(before[2].id);
    EXPECT_EQ(dj->queue()[0].id, before[2].id);
    EXPECT_EQ(dj->queue()[1].id, before[0].id);
    EXPECT_EQ(dj->queue()[2].id, before[1].id);
    // With an idle engine the new head is planned for the present moment, so the move also
    // re-times the queue.
    EXPECT_DOUBLE_EQ(*dj->queue()[0].plannedStart, now());

    const std::vector<QueueItem> moved = dj->queue();
    // Moving the head or an unknown id must leave the queue equal in every compared field.
    dj->moveToTop(moved[0].id);
    dj->moveToTop(QUuid::createUuid());
    EXPECT_EQ(dj->queue(), moved);
}
