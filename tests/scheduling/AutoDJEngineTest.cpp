// The Auto DJ driving the station's real engine on the offline renderer.
#include "AutoDJFixture.h"

#include "playout/PlayoutEngine.h"
#include "scheduling/PlayoutEngineLink.h"

#include <QCoreApplication>

using namespace quorvane;
using namespace quorvane::test;

namespace {

// Runs a real PlayoutEngine without a sound device: a simulated clock and an offline renderer move
// on together, one tick per step(). Tests can thus play minutes of programme quickly and still
// look at the samples.
class AutoDJEngineTest : public AutoDJStation {
protected:
    static constexpr int kRate = 48000;

    AutoDJEngineTest()
    {
        auto options = PlayoutEngine::Options::offline(kRate);
        engine = std::make_unique<PlayoutEngine>(std::move(options));
        // The order matters: the link needs the engine, and the Auto DJ needs the link.
        link = std::make_unique<PlayoutEngineLink>(*engine);
        dj = std::make_unique<AutoDJ>(*library, *clocks, *events, *link, nowPlaying);
    }
    // The Auto DJ was built over the link and the stores, so it goes before them.
    ~AutoDJEngineTest() override { dj.reset(); }

    /// One engine tick: the clock moves on, one tick of frames is rendered, the tick runs.
    /// Returns the loudest sample of the tick.
    float step()
    {
        // Time moves before the tick runs, so the tick sees the moment at which its frames end.
        clock.advance(1.0 / PlayoutEngine::kTickHz);
        float peak = 0;
        for (const auto& channel : engine->renderOffline(kRate / PlayoutEngine::kTickHz))
            for (float s : channel)
                peak = std::max(peak, std::abs(s));
        // Delivers queued signals and due timers before the tick, since no event loop runs in
        // these tests.
        QCoreApplication::processEvents();
        engine->tick();
        return peak;
    }

    std::unique_ptr<PlayoutEngine> engine;
    std::unique_ptr<PlayoutEngineLink> link;
    std::unique_ptr<AutoDJ> dj;
};

} // namespace

TEST_F(AutoDJEngineTest, AutoPlaysTheClockWithoutAGap)
{
    // The tracks need real tone files here, as silence is measured. At 12 s the 40 % limit applies
    // to the crossfade: 12 * 0.4 = 4.8 s.
    addTracks(8, 12, TrackType::music, "Song", true);
    scheduleClock("Songs", {rotationSlot(TrackType::music)});
    std::vector<int64_t> started;
    // The signal may also come when nothing is playing, hence the check before the id is read.
    QObject::connect(engine.get(), &PlayoutEngine::nowPlayingChanged, [&] {
        if (engine->nowPlaying())
            started.push_back(engine->nowPlaying()->id);
    });

    dj->setAuto(true);
    ASSERT_TRUE(engine->isPlaying());
    int silent = 0;
    // The tone peaks at about 0.25, so a tick below 0.01 is a real gap. Starts 7.2 s apart put six
    // into these 40 s, one more than is asked for.
    for (int i = 0; i < 40 * PlayoutEngine::kTickHz; ++i)
        silent += step() < 0.01f;
    EXPECT_TRUE(engine->isPlaying());
    // 12 s songs cross over 4.8 s: a new one every 7.2 s.
    EXPECT_GE(started.size(), 5u);
    for (size_t i = 1; i < started.size(); ++i)
        EXPECT_NE(started[i], started[i - 1]);
    EXPECT_LT(silent, 3);
    EXPECT_EQ(nowPlaying.current().title, engine->nowPlaying()->title);
    EXPECT_FALSE(dj->queue().empty());
}

TEST_F(AutoDJEngineTest, HardTriggerCutsTheSongAndItsRestFollows)
{
    const Track song = addTrack("Long song", "Someone", 180, TrackType::music, std::nullopt, true);
    const Track id = addTrack("Station ID", "", 4, TrackType::jingle, std::nullopt, true);
    scheduleClock("Top", {hardSlot(60, TrackType::jingle)});
    // The trigger lies 60 s past the hour. Starting at 10:00:30 lets the song play for 30 s before
    // the cut, which is where the cue-in of 30 comes from.
    clock.set(at(10, 0, 30));
    dj->setQueue({autodj::operatorItem(song)});
    dj->setAuto(true);
    ASSERT_EQ(engine->nowPlaying()->id, song.id);

    // The extra 0.1 s lets the tick that reaches the trigger run as well.
    while (now() < at(10, 1) + 0.1)
        step();
    ASSERT_EQ(engine->nowPlaying()->id, id.id);
    ASSERT_FALSE(dj->queue().empty());
    const QueueItem rest = dj->queue().front();
    EXPECT_EQ(rest.source, "Resuming after trigger");
    EXPECT_NEAR(rest.track.cueIn, 30, 0.1);

    // When the ID ends the song comes back from where it was cut.
    for (int i = 0; i < 5 * PlayoutEngine::kTickHz && engine->nowPlaying()->id != song.id; ++i)
        step();
    EXPECT_EQ(engine->nowPlaying()->id, song.id);
    EXPECT_NEAR(engine->nowPlaying()->cueIn, 30, 0.1);
}
