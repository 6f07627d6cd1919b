#include "AutoDJFixture.h"

#include "scheduling/TimedEvent.h"

using namespace quorvane;
using namespace quorvane::test;

namespace {

/// A song that runs for a long time, put on air without the Auto DJ.
Track longSong()
{
    Track t;
    t.id = 999'999;
    t.path = "/nowhere/long.wav";
    t.title = "Long song";
    t.artist = "Long artist";
    t.duration = 3600;
    return t;
}

TimedEvent eventOf(const QString& name, int64_t trackID, bool interrupt)
{
    TimedEvent e;
    e.id = 77;
    e.name = name;
    e.trackID = trackID;
    e.repeatMode = EventRepeat::daily;
    e.interrupt = interrupt;
    return e;
}

} // namespace

class AutoDJTriggerTest : public AutoDJTest {
protected:
    AutoDJTriggerTest()
    {
        addTracks(20, 200, TrackType::music, "Song");
        jingles = addTracks(4, 10, TrackType::jingle, "ID");
        engine.autoMode = true;
    }
    /// Ticks at `t` with a long song on air; true when a jingle started.
    bool tickAt(Date t)
    {
        const size_t before = engine.starts.size();
        clock.set(t);
        dj->tick(t);
        for (size_t i = before; i < engine.starts.size(); ++i)
            if (engine.starts[i].first.type == TrackType::jingle)
                return true;
        return false;
    }
    std::vector<Track> jingles;
};

TEST_F(AutoDJTriggerTest, HardStartWindowIsThreeHundredthsEarlyToTwoMinutesLate)
{
    scheduleClock("Half hour", {rotationSlot(TrackType::music), hardSlot(1800, TrackType::jingle)});
    struct Case {
        double offset;
        bool plays;
    } cases[] = {{-0.04, false}, {-0.025, true}, {120.0, true}, {120.1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.offset);
        remakeDJ();
        engine.putOnAir(longSong(), 3000);
        EXPECT_EQ(tickAt(at(10, 30) + c.offset), c.plays);
        if (c.plays) {
            EXPECT_EQ(engine.starts.back().second, Transition::crossfade(2.0));
        }
    }
    // The late one was recorded: even a tick back inside the window does not play it.
    EXPECT_FALSE(tickAt(at(10, 30, 1)));
}

TEST_F(AutoDJTriggerTest, TopOfHourTriggerBelongsToItsOwnHour)
{
    scheduleClock("Top", {hardSlot(0, TrackType::jingle), rotationSlot(TrackType::music)});
    // The hour before has no clock: its ticks look at it, not at 10:00.
    engine.putOnAir(longSong(), 3000);
    EXPECT_FALSE(tickAt(at(9, 59, 59.96)));
    // AUTO switched on at 10:01:30 plays it at once; at 10:02:30 it is too late.
    for (auto [minute, second, plays] : {std::tuple{1, 30.0, true}, {2, 30.0, false}}) {
        SCOPED_TRACE(minute);
        remakeDJ();
        engine.autoMode = false;
        engine.putOnAir(longSong(), 3000);
        clock.set(at(10, minute, second));
        dj->setAuto(true);
        EXPECT_EQ(tickAt(at(10, minute, second + 1.0 / 30)), plays);
    }
}

TEST_F(AutoDJTriggerTest, OnlyTheLeastLateOfTwoDueTriggersPlays)
{
    scheduleClock("Two", {hardSlot(0, TrackType::jingle), hardSlot(30, TrackType::jingle),
                          rotationSlot(TrackType::music)});
    engine.putOnAir(longSong(), 3000);
    const size_t before = engine.starts.size();
    EXPECT_TRUE(tickAt(at(10, 0, 40)));
    EXPECT_EQ(engine.starts.size(), before + 1);
    // The :00:00 slot was recorded too and never plays; the plan goes on after slot 1.
    EXPECT_FALSE(tickAt(at(10, 0, 41)));
}

TEST_F(AutoDJTriggerTest, PlanGoesOnAfterTheTriggerSlot)
{
    scheduleClock("Plan", {rotationSlot(TrackType::music), rotationSlot(TrackType::music),
                           hardSlot(600, TrackType::jingle), rotationSlot(TrackType::music)});
    dj->refill();
    // Too little left of the song to resume it, so the plan follows the trigger at once.
    engine.putOnAir(longSong(), 3);
    ASSERT_TRUE(tickAt(at(10, 10)));
    // Every item planned before the trigger is gone; the new plan starts at slot 3.
    ASSERT_FALSE(dj->queue().empty());
    for (const QueueItem& item : dj->queue())
        if (item.isAuto) {
            EXPECT_EQ(item.cursorAfter->slotIndex, 3);
        }
}

TEST_F(AutoDJTriggerTest, TriggerWithNothingToPlaySaysSoOnce)
{
    ClockSlot empty = hardSlot(600, TrackType::voice);
    scheduleClock("Morning", {rotationSlot(TrackType::music), rotationSlot(TrackType::music), empty});
    dj->refill();
    const std::vector<QueueItem> before = dj->queue();
    const auto cursor = dj->planCursor();
    engine.putOnAir(longSong(), 3000);
    EXPECT_FALSE(dj->fireDueHardTriggers(at(10, 10)));
    EXPECT_EQ(engine.status, "Hard trigger at slot 3 of “Morning” had no track to play");
    EXPECT_EQ(dj->queue(), before);
    EXPECT_EQ(dj->planCursor(), cursor);
    engine.status.clear();
    EXPECT_FALSE(dj->fireDueHardTriggers(at(10, 10, 1)));
    EXPECT_EQ(engine.status, "");
}

TEST_F(AutoDJTriggerTest, ResumeItemOnlyForAStopTriggerWithEnoughLeft)
{
    struct Case {
        SlotTransition entry;
        SlotStay stay;
        double left;
        bool resumes;
    } cases[] = {{SlotTransition::crossfade, SlotStay::stop, 60, true},
                 {SlotTransition::cut, SlotStay::stop, 60, true},
                 {SlotTransition::crossfade, SlotStay::stop, 4, false},
                 {SlotTransition::duck, SlotStay::stop, 60, false},
                 {SlotTransition::crossfade, SlotStay::under, 60, false}};
    int hour = 11;
    for (const Case& c : cases) {
        SCOPED_TRACE(hour);
        scheduleClock("Resume",
                      {hardSlot(0, TrackType::jingle, c.entry, c.stay), rotationSlot(TrackType::music)},
                      hour);
        remakeDJ();
        engine.putOnAir(longSong(), c.left);
        ASSERT_TRUE(tickAt(at(hour, 0)));
        const bool resumed = !dj->queue().empty() && dj->queue().front().source == "Resuming after trigger";
        EXPECT_EQ(resumed, c.resumes);
        if (resumed) {
            const QueueItem& item = dj->queue().front();
            EXPECT_FALSE(item.isAuto);
            EXPECT_EQ(item.transition, Transition::crossfade());
            EXPECT_DOUBLE_EQ(item.track.cueIn, 3600 - c.left);
            EXPECT_EQ(item.track.id, longSong().id);
        }
        ++hour;
    }
}

TEST_F(AutoDJTriggerTest, QueuedFixedTimeItemDropsThePlannedItemsBeforeIt)
{
    scheduleClock("Songs", {rotationSlot(TrackType::music)});
    dj->refill();
    std::vector<QueueItem> queue = dj->queue();
    ASSERT_GE(queue.size(), 3u);
    QueueItem fixed = queue[2];
    fixed.hardAt = at(10, 5);
    std::vector<QueueItem> arranged{autodj::operatorItem(jingles[0]), autodj::operatorItem(jingles[1]),
                                    queue[0], fixed};
    dj->setQueue(arranged);
    engine.putOnAir(longSong(), 3000);
    clock.set(at(10, 5) - 0.02);
    dj->tick(now());
    ASSERT_FALSE(engine.starts.empty());
    EXPECT_EQ(engine.starts.back().first.id, fixed.track.id);
    // Operator items stay and follow it; the planned item before it is gone; no resume.
    ASSERT_GE(dj->queue().size(), 2u);
    EXPECT_EQ(dj->queue()[0].track.id, jingles[0].id);
    EXPECT_EQ(dj->queue()[1].track.id, jingles[1].id);
    EXPECT_EQ(countSource("Resuming after trigger"), 0);
    for (const QueueItem& item : dj->queue())
        EXPECT_NE(item.id, queue[0].id);
}

TEST_F(AutoDJTriggerTest, QueuedAndInterruptingEventsInBothModes)
{
    scheduleClock("Songs", {rotationSlot(TrackType::music)});
    for (bool autoMode : {false, true}) {
        SCOPED_TRACE(autoMode);
        remakeDJ();
        engine.autoMode = autoMode;
        engine.putOnAir(longSong(), 600);
        const size_t before = engine.starts.size();

        // Queued: heads the queue as an operator item; nothing stops.
        EXPECT_FALSE(dj->play(eventOf("News", jingles[2].id, false)));
        EXPECT_EQ(engine.starts.size(), before);
        ASSERT_FALSE(dj->queue().empty());
        EXPECT_EQ(dj->queue().front().track.id, jingles[2].id);
        EXPECT_EQ(dj->queue().front().source, "Manual");
        EXPECT_EQ(engine.status, "“News” queued to play next");

        // Interrupting: starts at once with the hard-start fade and leaves the resume behind.
        EXPECT_TRUE(dj->play(eventOf("Flash", jingles[3].id, true)));
        EXPECT_EQ(engine.starts.back().first.id, jingles[3].id);
        EXPECT_EQ(engine.starts.back().second, Transition::crossfade(2.0));
        EXPECT_EQ(dj->queue().front().source, "Resuming after trigger");
        // The queued event survives as an operator item; only AUTO plans again.
        EXPECT_EQ(countSource("Manual"), 1);
        const bool planned =
            std::any_of(dj->queue().begin(), dj->queue().end(), [](auto& i) { return i.isAuto; });
        EXPECT_EQ(planned, autoMode);
    }
    EXPECT_FALSE(dj->play(eventOf("Nothing", 123456, true)));
    EXPECT_EQ(engine.status, "Timed event “Nothing” had nothing to play");
}

TEST_F(AutoDJTriggerTest, EventsFireInTheirWindowAndOnlyTheLeastLateOfTwo)
{
    // 10:00:00 and 10:00:30, checked at 10:00:40: only the second plays.
    addEvent("First", jingles[0].id, 10 * 3600, true);
    addEvent("Second", jingles[1].id, 10 * 3600 + 30, true);
    engine.autoMode = false;
    engine.putOnAir(longSong(), 3000);
    clock.set(at(10, 0, 40));
    dj->tick(now());
    ASSERT_FALSE(engine.starts.empty());
    EXPECT_EQ(engine.starts.back().first.id, jingles[1].id);
    const size_t count = engine.starts.size();
    clock.advance(1);
    dj->tick(now());
    EXPECT_EQ(engine.starts.size(), count);

    // 0.03 s early at most; two minutes late at most.
    addEvent("Early", jingles[2].id, 10 * 3600 + 600, true);
    clock.set(at(10, 10) - 0.04);
    dj->tick(now());
    EXPECT_EQ(engine.starts.size(), count);
    clock.set(at(10, 10) - 0.025);
    dj->tick(now());
    EXPECT_EQ(engine.starts.size(), count + 1);
    addEvent("Late", jingles[3].id, 10 * 3600 + 900, true);
    clock.set(at(10, 17, 0.1));
    dj->tick(now());
    EXPECT_EQ(engine.starts.size(), count + 1);
}

TEST_F(AutoDJTriggerTest, RebuildKeepsTheMemoriesOfWhatFired)
{
    // An edit of the plan soon after a trigger and an event must not fire them again.
    const int64_t clockID =
        scheduleClock("Top", {hardSlot(0, TrackType::jingle), rotationSlot(TrackType::music)}, 19);
    addEvent("Seven", jingles[1].id, 19 * 3600 + 5, true);
    QObject::connect(clocks.get(), &ClockStore::planChanged, [this] { dj->rebuildAutoQueue(false); });
    engine.putOnAir(longSong(), 3000);
    EXPECT_TRUE(tickAt(at(19, 0, 0.01)));
    EXPECT_TRUE(tickAt(at(19, 0, 5)));
    const size_t count = engine.starts.size();

    clock.set(at(19, 1));
    clocks->write(clockID, 0, 20);
    clocks->notifyPlanChanged();
    dj->rebuildAutoQueue(true);
    clock.advance(1.0 / 30);
    dj->tick(now());
    EXPECT_EQ(engine.starts.size(), count);
}

TEST_F(AutoDJTriggerTest, TickRunsEventsFirstAndTriggersOnlyInAuto)
{
    scheduleClock("Top", {hardSlot(0, TrackType::jingle), rotationSlot(TrackType::music)});
    addEvent("News", jingles[3].id, 10 * 3600, true);
    for (bool autoMode : {true, false}) {
        SCOPED_TRACE(autoMode);
        remakeDJ();
        engine.autoMode = autoMode;
        engine.putOnAir(longSong(), 3000);
        const size_t before = engine.starts.size();
        ASSERT_TRUE(tickAt(at(10, 0, 1)));
        ASSERT_EQ(engine.starts.size(), before + 1);
        EXPECT_EQ(engine.starts.back().first.id, jingles[3].id);
        // The interrupting event ended that tick; the trigger follows on the next, in AUTO only.
        EXPECT_EQ(tickAt(at(10, 0, 1 + 1.0 / 30)), autoMode);
    }
}
