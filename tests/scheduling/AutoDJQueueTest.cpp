#include "AutoDJFixture.h"

#include "scheduling/ClockPlanner.h"
#include "core/UserDefaults.h"

#include <QSignalSpy>

using namespace quorvane;
using namespace quorvane::test;

TEST_F(AutoDJTest, RefillStopsAtDepthAndHorizonOrAtFortyAdditions)
{
    // 30 s songs with cuts: depth 6 and the three-minute horizon are reached together.
    addTracks(20, 30, TrackType::music, "Song");
    scheduleClock("Songs", {rotationSlot(TrackType::music, SlotTransition::cut)});
    dj->refill();
    EXPECT_EQ(dj->queue().size(), 6u);
    for (const QueueItem& item : dj->queue()) {
        EXPECT_TRUE(item.isAuto);
        EXPECT_TRUE(item.plannedStart.has_value());
        EXPECT_TRUE(item.cursorAfter.has_value());
    }
    EXPECT_EQ(dj->planCursor(), dj->queue().back().cursorAfter);

    // Depth 0 counts as 1; a queue past the horizon gets nothing more but is still re-timed.
    defaults.setValue("queueDepth", 0);
    std::vector<QueueItem> queue = dj->queue();
    queue.front().plannedStart.reset();
    dj->setQueue(queue);
    dj->refill();
    EXPECT_EQ(dj->queue().size(), 6u);
    EXPECT_TRUE(dj->queue().front().plannedStart.has_value());
}

TEST_F(AutoDJTest, TimesTheQueueByTheSettingsItWasGivenAsTheyChange)
{
    const std::vector<Track> songs = addTracks(2, 200, TrackType::music, "Song");
    engine.putOnAir(songs[0], 100);
    dj->setQueue({autodj::operatorItem(songs[1])});
    dj->retimeQueue();
    const Date end = clock.now() + 100;
    EXPECT_DOUBLE_EQ(*dj->queue()[0].plannedStart, end - 5);

    // The process-wide defaults are not this Auto DJ's.
    UserDefaults::standard().setValue("crossfadeSeconds", 20.0);
    dj->retimeQueue();
    EXPECT_DOUBLE_EQ(*dj->queue()[0].plannedStart, end - 5);

    defaults.setValue("crossfadeSeconds", 8.0);
    dj->retimeQueue();
    EXPECT_DOUBLE_EQ(*dj->queue()[0].plannedStart, end - 8);
}

TEST_F(AutoDJTest, RefillOfShortJinglesStopsAtFortyAdditions)
{
    // 3 s jingles under a 5 s crossfade move the plan by one second each: the horizon
    // is not reached, the limit of one refill is.
    addTracks(60, 3, TrackType::jingle, "Jingle");
    scheduleClock("Jingles", {rotationSlot(TrackType::jingle, SlotTransition::crossfade, 5)});
    dj->refill();
    EXPECT_EQ(dj->queue().size(), 40u);
}

TEST_F(AutoDJTest, TakeNextInManualRefillsAndBridgesFixedTimesOnlyInAuto)
{
    addTracks(10, 200, TrackType::music, "Song");
    const std::vector<Track> jingles = addTracks(3, 4, TrackType::jingle, "Jingle");
    scheduleClock("Songs", {rotationSlot(TrackType::music)});

    // An empty queue in MANUAL: PLAY/NEXT plans, the first item plays, the rest stay queued.
    dj->playNext();
    ASSERT_EQ(engine.starts.size(), 1u);
    EXPECT_EQ(engine.starts[0].first.type, TrackType::music);
    EXPECT_FALSE(dj->queue().empty());

    // AUTO bridges a fixed-time head more than 0.5 s ahead with a jingle that fits the gap,
    // or waits for it; MANUAL takes the head however far ahead it lies.
    enum class Answer { wait, filler, head };
    struct Case {
        double ahead;
        bool autoMode;
        Answer answer;
    } cases[] = {{0.6, true, Answer::wait},
                 {30, true, Answer::filler},
                 {0.5, true, Answer::head},
                 {600, false, Answer::head}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ahead);
        engine.autoMode = c.autoMode;
        std::vector<QueueItem> queue = dj->queue();
        queue.front().hardAt = now() + c.ahead;
        const QUuid headID = queue.front().id;
        dj->setQueue(queue);
        const auto next = dj->takeNext();
        switch (c.answer) {
        case Answer::wait:
            EXPECT_FALSE(next.has_value());
            EXPECT_EQ(dj->queue().front().id, headID);
            break;
        case Answer::filler:
            ASSERT_TRUE(next.has_value());
            EXPECT_EQ(next->first.type, TrackType::jingle);
            EXPECT_EQ(next->second, Transition::crossfade(1.0));
            EXPECT_EQ(dj->queue().front().id, headID);
            break;
        case Answer::head:
            ASSERT_TRUE(next.has_value());
            EXPECT_EQ(next->first.type, TrackType::music);
            EXPECT_NE(dj->queue().front().id, headID);
            break;
        }
    }
}

TEST_F(AutoDJTest, DriftBeyondEightSecondsReplansFromTheItem)
{
    addTracks(20, 200, TrackType::music, "Song");
    scheduleClock("Songs", {rotationSlot(TrackType::music)});
    engine.autoMode = true;

    for (double late : {8.0, 9.0}) {
        SCOPED_TRACE(late);
        engine.playing = false;
        clock.set(at(10, 0));
        dj->clearQueue();
        dj->refill();
        ASSERT_GE(dj->queue().size(), 2u);
        const Date planned = *dj->queue().front().plannedStart;
        QSet<QUuid> planLeft;
        for (size_t i = 1; i < dj->queue().size(); ++i)
            planLeft.insert(dj->queue()[i].id);

        clock.set(planned + late);
        dj->playNext();
        ASSERT_TRUE(engine.playing);
        int kept = 0;
        for (const QueueItem& item : dj->queue())
            kept += planLeft.contains(item.id);
        if (late == 8.0) {
            EXPECT_EQ(engine.status, "");
            EXPECT_EQ(kept, planLeft.size());
        } else {
            EXPECT_EQ(engine.status, "Queue re-timed to stay on the clock (+9 s)");
            EXPECT_EQ(kept, 0);
            EXPECT_FALSE(dj->queue().empty());
        }
    }
}

TEST_F(AutoDJTest, StartsThatAreNotThePoppedItemNeverReplan)
{
    addTracks(20, 200, TrackType::music, "Song");
    scheduleClock("Songs", {rotationSlot(TrackType::music)});
    engine.autoMode = true;
    dj->refill();
    ASSERT_TRUE(dj->takeNext().has_value());
    const std::vector<QueueItem> planned = dj->queue();

    // A minute late, something else starts (a song resumed after a device change).
    clock.advance(60);
    const Track other = addTrack("Outside", "Someone", 100);
    engine.startTrack(other, Transition::cut());
    EXPECT_EQ(engine.status, "");
    ASSERT_GE(dj->queue().size(), planned.size());
    for (size_t i = 0; i < planned.size(); ++i)
        EXPECT_EQ(dj->queue()[i].id, planned[i].id);
    EXPECT_EQ(library->track(other.id)->lastPlayed, now());
    EXPECT_EQ(nowPlaying.current().title, "Outside");
    EXPECT_EQ(nowPlaying.current().nextTitle, planned.front().track.title);
}

TEST_F(AutoDJTest, PlayNextSkipsUnreadableFilesAndSaysWhenTheQueueIsEmpty)
{
    const std::vector<Track> broken = addTracks(5, 100, TrackType::music, "Broken");
    std::vector<QueueItem> queue;
    for (const Track& t : broken) {
        engine.unreadable.insert(t.path);
        queue.push_back(autodj::operatorItem(t));
    }
    dj->setQueue(queue);
    dj->playNext();
    EXPECT_TRUE(engine.starts.empty());
    EXPECT_TRUE(dj->queue().empty());
    EXPECT_EQ(engine.status, "Queue is empty — add tracks or check your clocks");

    // Six broken items: five are skipped, the sixth stays with the engine's own message.
    const Track sixth = addTrack("Broken 5", "x", 100);
    engine.unreadable.insert(sixth.path);
    queue.push_back(autodj::operatorItem(sixth));
    dj->setQueue(queue);
    dj->playNext();
    EXPECT_EQ(dj->queue().size(), 1u);
    EXPECT_EQ(engine.status, "Skipped “Broken 4” — file missing or unreadable");
}

TEST_F(AutoDJTest, PruneAndRebuild)
{
    const std::vector<Track> songs = addTracks(20, 200, TrackType::music, "Song");
    scheduleClock("Songs", {rotationSlot(TrackType::music)});
    dj->refill();
    std::vector<QueueItem> queue = dj->queue();
    queue.insert(queue.begin() + 1, autodj::operatorItem(songs[19]));
    dj->setQueue(queue);

    // Removing tracks removes every item that played one, operator items included.
    QObject::connect(library.get(), &LibraryStore::tracksDeleted, dj.get(), &AutoDJ::pruneQueue);
    const QSet<int64_t> gone{queue[0].track.id, songs[19].id};
    library->removeTracks(gone);
    for (const QueueItem& item : dj->queue())
        EXPECT_FALSE(gone.contains(item.track.id));
    EXPECT_EQ(dj->queue().size(), queue.size() - 2);

    // MANUAL without force: the Auto DJ items go and nothing is planned.
    dj->handleDrop({QStringLiteral("track:%1").arg(songs[18].id)});
    dj->rebuildAutoQueue(false);
    ASSERT_EQ(dj->queue().size(), 1u);
    EXPECT_EQ(dj->queue()[0].source, "Manual");
    EXPECT_FALSE(dj->planCursor().has_value());
    // Forced: planned again behind the operator item.
    dj->rebuildAutoQueue(true);
    EXPECT_GT(dj->queue().size(), 1u);
    EXPECT_EQ(dj->queue()[0].source, "Manual");
}

TEST_F(AutoDJTest, SetAutoRestartsThePlanAndStartsAnIdleEngine)
{
    const std::vector<Track> songs = addTracks(20, 200, TrackType::music, "Song");
    scheduleClock("Songs", {rotationSlot(TrackType::music)});
    dj->setQueue({autodj::operatorItem(songs[0])});
    dj->setAuto(true);
    ASSERT_EQ(engine.starts.size(), 1u);
    EXPECT_EQ(engine.starts[0].first.id, songs[0].id);
    EXPECT_TRUE(dj->planCursor().has_value());
    EXPECT_GE(dj->queue().size(), 1u);
    EXPECT_EQ(engine.status, "");

    // MANUAL leaves what plays and the queue alone.
    const std::vector<QueueItem> before = dj->queue();
    dj->setAuto(false);
    EXPECT_TRUE(engine.playing);
    EXPECT_EQ(dj->queue(), before);
}

TEST_F(AutoDJTest, IdleAutoTickRetriesEverySecondAndRefillsEveryTwo)
{
    // No clock, no tracks: nothing can be planned; the tick keeps asking quietly.
    engine.autoMode = true;
    int asks = 0;
    const auto provider = engine.hooks.nextItemProvider;
    engine.hooks.nextItemProvider = [&asks, provider] {
        ++asks;
        return provider();
    };
    for (int i = 0; i < 30 * 4; ++i)
        engine.tick(clock);
    // Once a second, each a single unanswered ask.
    EXPECT_EQ(asks, 4);
    EXPECT_EQ(engine.status, "");

    // With tracks and a clock, the idle AUTO engine starts by itself.
    addTracks(10, 200, TrackType::music, "Song");
    scheduleClock("Songs", {rotationSlot(TrackType::music)});
    for (int i = 0; i < 31 && engine.starts.empty(); ++i)
        engine.tick(clock);
    EXPECT_EQ(engine.starts.size(), 1u);
}

TEST_F(AutoDJTest, PlaysAnHourWithoutGaps)
{
    // The engine's auto advance takes each next item at its overlap.
    addTracks(40, 180, TrackType::music, "Song");
    scheduleClock("Songs", {rotationSlot(TrackType::music)});
    dj->setAuto(true);
    int silentTicks = 0;
    for (int i = 0; i < 30 * 3600; ++i) {
        engine.tick(clock);
        if (!engine.playing)
            ++silentTicks;
    }
    EXPECT_EQ(silentTicks, 0);
    // 175 s apart with a 5 s crossfade: 21 starts in the hour.
    EXPECT_EQ(engine.starts.size(), 21u);
}

TEST_F(AutoDJTest, HooksDoNothingOnceTheAutoDJIsGone)
{
    const std::vector<Track> songs = addTracks(2, 100, TrackType::music, "Song");
    dj->setQueue({autodj::operatorItem(songs[0])});
    ASSERT_TRUE(engine.hooks.peekTransition().has_value());
    EXPECT_EQ(engine.hooks.peekNextTrack(), songs[0]) << "the head, read ahead by the engine";
    EXPECT_EQ(dj->queue().size(), 1u) << "peeking takes nothing";
    dj.reset();
    EXPECT_FALSE(engine.hooks.nextItemProvider().has_value());
    EXPECT_FALSE(engine.hooks.peekTransition().has_value());
    EXPECT_FALSE(engine.hooks.peekNextTrack().has_value());
    Q_EMIT engine.ticked(now());
    Q_EMIT engine.trackStarted(songs[1]);
    Q_EMIT engine.songResumed(songs[1]);
    EXPECT_EQ(library->track(songs[1].id)->lastPlayed, 0);
}
