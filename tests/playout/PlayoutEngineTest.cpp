/*
 * Drives the playout engine tick by tick, 30 ticks to the second, and compares the rendered
 * samples with its state, status line and signals. Tracks hold a constant level per channel, so an
 * expected sample is that level times the gains on its way; giving two decks different channels
 * shows each one's volume alone. Hooks supply the next items, and output factories stand in for
 * devices that refuse, vanish or lack privileges. Rendering through run() is stepped by the test,
 * but subscribers and a live output work on their own threads, so those results are awaited with a
 * time limit.
 */
#include "EngineFixture.h"

#include "audio/device/NullOutput.h"
#include "audio/graph/Graph.h"
#include "audio/graph/MixerNode.h"
#include "audio/graph/SourceNode.h"
#include "audio/rt/RtAllocGuard.h"

#include <QSignalSpy>
#include <QTest>

#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <thread>

#include <cmath>

using namespace quorvane;
using quorvane::test::EngineTest;

namespace {
/// An output that never starts, as when the sound server refuses the stream.
class RefusingOutput final : public audio::Output {
public:
    using Output::Output;
    bool start(std::string* error) override
    {
        // The caller may pass no error string. The text given here comes back on the status line
        // behind "Audio engine failed: ".
        if (error)
            *error = "no sound server";
        return false;
    }
    void stop() override {}
    bool isRunning() const override { return false; }
};
} // namespace

TEST_F(EngineTest, ManualItemPlaysToItsEndAndNothingElseStarts)
{
    int asked = 0;
    // The provider is installed although the mode is manual, so that a call made by mistake would
    // be counted.
    editHooks([&](PlayoutHooks& h) {
        h.nextItemProvider = [&]() -> std::optional<std::pair<Track, Transition>> {
            ++asked;
            return std::nullopt;
        };
    });
    const Track a = levelTrack("A", 1.0, 0.5f, 0.5f);
    ASSERT_TRUE(engine->startTrack(a, Transition::cut()));
    EXPECT_EQ(engine->nowPlaying(), a);
    EXPECT_TRUE(engine->status().isEmpty());
    const auto first = run(3);
    EXPECT_NEAR(last(first[0]), 0.5, 1e-3) << "the deck plays at full volume from its first block";
    // The 1 s item needs 30 ticks and three have run, so a limit of 60 leaves ample room.
    ASSERT_TRUE(runUntil([&] { return !engine->isPlaying(); }, 60));
    EXPECT_FALSE(engine->nowPlaying());
    EXPECT_EQ(engine->live().remaining(), 0);
    EXPECT_EQ(asked, 0) << "manual mode never asks for the next item";
    const auto after = run(5);
    EXPECT_NEAR(last(after[0]), 0, 1e-6);
}

TEST_F(EngineTest, TheFirstBlockAlreadyHasTheFaderLevel)
{
    // The first start goes to deck B, so this is the fader that counts. -20 dB is a factor of 0.1,
    // which turns 0.5 into 0.05.
    engine->mixer().setGain(MixerChannel::deckB, -20);
    ASSERT_TRUE(engine->startTrack(levelTrack("A", 2, 0.5f, 0.5f), Transition::cut()));
    const auto out = run(1);
    // The peak of the whole block is taken, not its last sample, because a burst would sit at the
    // start and be over by the end.
    const float peak = *std::max_element(out[0].begin(), out[0].end());
    EXPECT_NEAR(peak, 0.05, 1e-3) << "no burst at full level when the graph first renders";
}

TEST_F(EngineTest, SegmentBoundsFollowTheCuePoints)
{
    // The file is 2 s long in each case while the track's own duration varies. In the last case
    // the cue-out of 5 is capped at 1.5, which leaves 1.5 - 0.5 = 1 s; in the first, a cue-in of 9
    // is pulled back to 1.5.
    struct Case {
        const char* name;
        double cueIn, cueOut, duration;
        double expectedLength;
    } cases[] = {
        {"cue-in past the end keeps the last half second", 9, -1, 2, 0.5},
        {"cue-out -1 plays to the recorded duration", 0, -1, 1.5, 1.5},
        {"cue-out before cue-in plays to the file's end", 1, 0.5, 2, 1},
        {"cue-out caps at the duration", 0.5, 5, 1.5, 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Track t = levelTrack("seg", 2.0, 0.1f, 0.1f);
        t.cueIn = c.cueIn;
        t.cueOut = c.cueOut;
        t.duration = c.duration;
        ASSERT_TRUE(engine->startTrack(t, Transition::cut()));
        // The remaining time is right as soon as the start returns, before anything is rendered.
        EXPECT_NEAR(engine->live().remaining(), c.expectedLength, 1e-3);
    }
}

TEST_F(EngineTest, UnreadableFileIsSkippedAndTheSongOnAirPlaysOn)
{
    const Track a = levelTrack("A", 5, 0.5f, 0.5f);
    ASSERT_TRUE(engine->startTrack(a, Transition::crossfade()));
    run(3);
    Track broken = a;
    broken.title = "Broken";
    broken.path = station.path("missing.wav");
    // The failed start must not touch the song on air: nowPlaying stays on A and its level holds
    // at 0.5, even though the request was a cut.
    EXPECT_FALSE(engine->startTrack(broken, Transition::cut()));
    EXPECT_EQ(engine->status(), "Skipped “Broken” — file missing or unreadable");
    EXPECT_EQ(engine->nowPlaying(), a);
    const auto out = run(3);
    EXPECT_NEAR(last(out[0]), 0.5, 1e-3);

    // This file exists but holds no header, so it fails in the reader and not because the path is
    // missing.
    QFile empty(station.path("empty.wav"));
    ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
    empty.close();
    broken.path = empty.fileName();
    EXPECT_FALSE(engine->startTrack(broken, Transition::cut()));
    EXPECT_TRUE(engine->isPlaying());

    // A valid header at 1 Hz is refused at once instead of holding the main thread while
    // each of its frames becomes 48,000.
    broken.path = station.path("one-hertz.wav");
    ASSERT_TRUE(test::writeWav(broken.path, {std::vector<float>(20000, 0.25f)}, 1));
    broken.duration = 20000;
    EXPECT_FALSE(engine->startTrack(broken, Transition::cut()));
    EXPECT_EQ(engine->status(), "Skipped “Broken” — file missing or unreadable");
    EXPECT_EQ(engine->nowPlaying(), a);
}

TEST_F(EngineTest, AnOutputThatWontStartLeavesTheStationAsItWas)
{
    engine = makeEngine([](audio::Graph& g, const QString&) { return std::make_unique<RefusingOutput>(g); });
    int started = 0;
    QObject::connect(engine.get(), &PlayoutEngine::trackStarted, [&](const Track&) { ++started; });
    EXPECT_FALSE(engine->startTrack(levelTrack("A", 2, 0.5f, 0.5f), Transition::cut()));
    EXPECT_EQ(engine->status(), "Audio engine failed: no sound server");
    EXPECT_FALSE(engine->isPlaying());
    EXPECT_FALSE(engine->nowPlaying());
    // Deck 1 is the one a first start loads. It has to be empty again after the failure, and
    // trackStarted must not have been sent.
    EXPECT_FALSE(engine->deckState(1).track());
    EXPECT_EQ(started, 0);
}

// A user the system refuses real-time priority hears a breaking output on a busy machine, and
// learns why on the status line: once, however many times the output starts again.
TEST_F(EngineTest, AnOutputRefusedRealTimePrioritySaysSoOnceWithWhatGrantsIt)
{
    // The engine owns the output; this pointer only follows the newest one, since the device
    // switch below makes another through the same factory.
    audio::NullOutput* latest = nullptr;
    engine = makeEngine([&latest](audio::Graph& g, const QString&) {
        // Both ways of getting real-time priority are turned off, so the refusal does not depend
        // on the rights of the user running the test.
        auto output = std::make_unique<audio::NullOutput>(g, g.blockFrames(),
                                                          audio::RealtimeScheduling::Ways{false, false});
        latest = output.get();
        return std::unique_ptr<audio::Output>(std::move(output));
    });
    QStringList shown;
    QObject::connect(engine.get(), &PlayoutEngine::statusChanged, [&] { shown << engine->status(); });
    ASSERT_TRUE(engine->startTrack(levelTrack("A", 20, 0.5f, 0.5f), Transition::cut()));
    const QString refused =
        QStringLiteral("The audio runs without real-time priority and may break up while the "
                       "machine is busy. Add your user to the audio group with a real-time "
                       "priority limit (rtprio in /etc/security/limits.d), or install "
                       "RealtimeKit (rtkit).");
    // The refusal comes from the render thread, so the event loop has to run before the status
    // line can show it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown.contains(refused); }, 5000));
    engine->setOutputDevice("phones", false); // a new render thread, refused again
    ASSERT_TRUE(engine->isRunning());
    // The thread asks before its first render; its refusal is then already on its way.
    ASSERT_TRUE(QTest::qWaitFor([&] { return latest->stats().renders > 0; }, 5000));
    // Handles what the second output has already posted. Without this a repeated message could
    // still be waiting and the count of 1 would prove nothing.
    QCoreApplication::processEvents();
    EXPECT_EQ(shown.count(refused), 1) << shown.join(" | ").toStdString();
    engine->stop(0);
}

TEST_F(EngineTest, CrossfadeFollowsSineAndCosineOnTheRenderedOutput)
{
    // Deck A sounds only on the left, deck B only on the right: each channel is one deck's volume.
    const Track a = levelTrack("A", 20, 0.5f, 0);
    const Track b = levelTrack("B", 20, 0, 0.5f);
    ASSERT_TRUE(engine->startTrack(a, Transition::cut()));
    run(3);
    ASSERT_TRUE(engine->startTrack(b, Transition::crossfade(2)));
    const Date start = clock.now();
    std::vector<double> offsets;
    for (int i = 1; i <= 60; ++i) {
        const auto out = run();
        // The volume set by tick i is heard at the end of the next tick's frames.
        const double p = std::min(1.0, (clock.now() - 1.0 / 30 - start) / 2.0);
        if (i < 2)
            continue;
        SCOPED_TRACE(i);
        EXPECT_NEAR(last(out[0]), 0.5 * std::cos(p * M_PI / 2), 0.01);
        EXPECT_NEAR(last(out[1]), 0.5 * std::sin(p * M_PI / 2), 0.01);
        // Both tones overlap in the middle of the fade.
        if (i == 30) {
            EXPECT_GT(last(out[0]), 0.3);
            EXPECT_GT(last(out[1]), 0.3);
        }
    }
    run(3);
    // A was the first start and sits on deck 1, so B went to deck 0.
    EXPECT_FALSE(engine->deckState(1).isPlaying()) << "the faded-out deck stops at the end of its ramp";
    EXPECT_TRUE(engine->deckState(0).isPlaying());
}

TEST_F(EngineTest, CrossfadeWithoutLeadCutsAndShortItemsFadeBriefly)
{
    const Track a = levelTrack("A", 20, 0.5f, 0);
    ASSERT_TRUE(engine->startTrack(a, Transition::cut()));
    run(2);
    ASSERT_TRUE(engine->startTrack(levelTrack("B", 20, 0, 0.5f), Transition::crossfade(0)));
    auto out = run(2);
    EXPECT_NEAR(last(out[0]), 0, 1e-6) << "a crossfade of 0 s cuts";
    EXPECT_NEAR(last(out[1]), 0.5, 1e-3);

    // Into a 3 s item with 5 s seconds: the fade lasts 1.5 s at most.
    ASSERT_TRUE(engine->startTrack(levelTrack("C", 3, 0.5f, 0), Transition::crossfade(5)));
    // 47 ticks are just past a 1.5 s fade. Had the full 5 s been used, the outgoing item on the
    // right would still be heard here.
    out = run(int(1.5 * 30) + 2);
    EXPECT_NEAR(last(out[1]), 0, 1e-6);
    EXPECT_NEAR(last(out[0]), 0.5, 1e-3);
}

TEST_F(EngineTest, AutoAdvanceStartsAtTheLeadTimeAndRetries)
{
    engine->setMode(PlayoutEngine::Mode::automatic);
    // The transition asks for 5 s in both cases. The 20 s item grants it, while the 10 s item is
    // only left 4 s before its end.
    struct Case {
        double seconds;
        double lead;
    } cases[] = {{20, 5}, {10, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seconds);
        std::optional<double> startedWithRemaining;
        int ticks = 0;
        editHooks([&](PlayoutHooks& h) { h.peekTransition = [] { return Transition::crossfade(5); }; });
        const QMetaObject::Connection counting =
            QObject::connect(engine.get(), &PlayoutEngine::ticked, [&](Date) { ++ticks; });
        editHooks([&](PlayoutHooks& h) {
            h.nextItemProvider = [&]() -> std::optional<std::pair<Track, Transition>> {
                // Each tick follows one tick of rendered frames.
                startedWithRemaining = c.seconds - ticks / 30.0;
                // Offering nothing keeps the song on air; the loop below ends at the first
                // request, before a retry could overwrite the value.
                return std::nullopt;
            };
        });
        ASSERT_TRUE(engine->startTrack(levelTrack("song", c.seconds, 0.5f, 0.5f), Transition::cut()));
        ASSERT_TRUE(runUntil([&] { return startedWithRemaining.has_value(); }, int(c.seconds * 30) + 10));
        // The slot writes to a counter that ends with this pass of the loop, so it must be gone
        // before the next pass starts ticking.
        QObject::disconnect(counting);
        // The window from 4.92 to 5.02 s for a lead of 5 is about three ticks wide, because the
        // engine can only act on a tick. For the 20 s item the first tick inside it is number 450,
        // with 5.0 s left.
        EXPECT_LE(*startedWithRemaining, c.lead + 0.02 + 1e-6);
        EXPECT_GT(*startedWithRemaining, c.lead + 0.02 - 0.1);
        engine->stop(0);
    }

    // Five failing items per attempt, then a pause of a second before the next five.
    int calls = 0;
    std::vector<Date> askedAt;
    Track bad = levelTrack("bad", 1, 0, 0);
    bad.path = station.path("nothing-here.wav");
    editHooks([&](PlayoutHooks& h) {
        h.nextItemProvider = [&]() -> std::optional<std::pair<Track, Transition>> {
            // Only the first request of each group of five is timed, so the difference between two
            // entries is the pause between attempts and not the gap between items.
            if (calls++ % 5 == 0)
                askedAt.push_back(clock.now());
            return std::make_pair(bad, Transition::crossfade());
        };
    });
    ASSERT_TRUE(engine->startTrack(levelTrack("long", 8, 0.5f, 0.5f), Transition::cut()));
    run(int(6.5 * 30));
    ASSERT_GE(askedAt.size(), 2u);
    // A remainder would mean that an attempt gave up before its fifth item.
    EXPECT_EQ(calls % 5, 0);
    // The retry also waits for a tick, hence the allowance of one tick.
    EXPECT_NEAR(askedAt[1] - askedAt[0], 1.0, 1.0 / 30 + 1e-6);

    // An empty queue is asked once a second, and the item still ends normally.
    askedAt.clear();
    // The provider is swapped while the 8 s item still plays, 6.5 s in, so the requests recorded
    // from here on fall in its last 1.5 s.
    editHooks([&](PlayoutHooks& h) {
        h.nextItemProvider = [&]() -> std::optional<std::pair<Track, Transition>> {
            askedAt.push_back(clock.now());
            return std::nullopt;
        };
    });
    ASSERT_TRUE(runUntil([&] { return !engine->isPlaying(); }, 200));
    ASSERT_GE(askedAt.size(), 2u);
    EXPECT_NEAR(askedAt[1] - askedAt[0], 1.0, 1.0 / 30 + 1e-6);
}

TEST_F(EngineTest, SongUnderADuckItemComesBackWhenTheItemEnds)
{
    defaults.setValue("duckLevel", 0.25);
    std::vector<QString> resumed;
    QObject::connect(engine.get(), &PlayoutEngine::songResumed,
                     [&](const Track& t) { resumed.push_back(t.title); });
    const Track song = levelTrack("Song", 40, 0.5f, 0);
    ASSERT_TRUE(engine->startTrack(song, Transition::cut()));
    run(3);
    ASSERT_TRUE(engine->startTrack(levelTrack("Voice", 1.5, 0, 0.5f), Transition::duck(1.5, false)));
    auto out = run(20);
    EXPECT_NEAR(last(out[0]), 0.5 * 0.25, 1e-3) << "the song waits at the duck level";
    ASSERT_TRUE(runUntil([&] { return !resumed.empty(); }, 60));
    EXPECT_EQ(resumed, std::vector<QString>{"Song"});
    EXPECT_EQ(engine->nowPlaying()->title, "Song");
    out = run(9); // the last frames carry the ramp's volume of 8 ticks into its 0.6 s
    // 0.6 s is 18 ticks. After 8 of them the volume is 0.25 + 0.75 * 8/18 = 0.583, which puts the
    // song at about 0.292.
    EXPECT_NEAR(last(out[0]), 0.5 * (0.25 + 0.75 * (8.0 / 18)), 0.005);
    // 9 + 12 = 21 ticks exceed the 18 of the ramp, so the song must be back at its full level.
    out = run(12);
    EXPECT_NEAR(last(out[0]), 0.5, 1e-3);
    EXPECT_TRUE(engine->isPlaying());

    // With 3 s or less left, the song is not brought back.
    resumed.clear();
    Track tail = levelTrack("Tail", 4, 0.5f, 0);
    ASSERT_TRUE(engine->startTrack(tail, Transition::cut()));
    // 66 ticks leave 1.8 s of the song when the item starts and about 1.3 s when it ends. The 60
    // ticks that follow outlast both, so the engine has to end up idle.
    run(int(2.2 * 30));
    ASSERT_TRUE(engine->startTrack(levelTrack("Item", 0.5, 0, 0.5f), Transition::under(1, false)));
    run(60);
    EXPECT_TRUE(resumed.empty());
    EXPECT_FALSE(engine->isPlaying());
}

TEST_F(EngineTest, SongUnderASidechainItemDipsAndRisesFromTheDuckedLevel)
{
    defaults.setValue("duckLevel", 0.25);
    const Track song = levelTrack("Song", 40, 0.5f, 0);
    ASSERT_TRUE(engine->startTrack(song, Transition::cut()));
    run(3);
    // A loud item (-6 dBFS) keys the deck side-chain fully.
    ASSERT_TRUE(engine->startTrack(levelTrack("Liner", 1.5, 0, 0.5f), Transition::sidechain(1.5, false)));
    auto out = run(30);
    EXPECT_NEAR(last(out[0]), 0.5 * 0.25, 0.01);
    // The item ends; the song must rise over 0.6 s, not jump back to full volume.
    ASSERT_TRUE(runUntil([&] { return engine->nowPlaying() && engine->nowPlaying()->title == "Song"; }, 60));
    // Two ticks into the rise the song should be at about a third of its level at most. The limit
    // of 0.225 lies between that and the 0.5 that a jump would give.
    out = run(2);
    EXPECT_LT(last(out[0]), 0.5 * 0.45);
    out = run(20);
    EXPECT_NEAR(last(out[0]), 0.5, 1e-3);
}

TEST_F(EngineTest, DeadAirTable)
{
    defaults.setValue("deadAirSeconds", 2.0);
    // Every case plays 2.5 s of a silent 20 s item against a limit of 2 s. The item is nowhere
    // near its end, so a change of track can only come from the silence watch.
    struct Case {
        const char* name;
        PlayoutEngine::Mode mode;
        float faderDB;
        bool nextAvailable;
        bool flagged;
        bool playingAfter;
        QString nowPlayingAfter;
        QString status;
    } cases[] = {
        {"manual only flags", PlayoutEngine::Mode::manual, 0, true, true, true, "Silent", ""},
        {"auto skips with a cut", PlayoutEngine::Mode::automatic, 0, true, false, true, "Next", ""},
        {"auto stops when nothing starts", PlayoutEngine::Mode::automatic, 0, false, false, false, "",
         "Dead air detected — skipped to next track"},
        {"faders down never count", PlayoutEngine::Mode::automatic, -60, true, false, true, "Silent", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new engine per case keeps the flag, the status and the silence counted so far from
        // carrying over.
        engine = makeEngine();
        engine->setMode(c.mode);
        // Both decks get the level, so the case does not depend on which one the start picks. At
        // -60 dB the silence is the faders' doing, and the item stays on without a flag.
        engine->mixer().setGain(MixerChannel::deckA, c.faderDB);
        engine->mixer().setGain(MixerChannel::deckB, c.faderDB);
        std::vector<Transition::Kind> kinds;
        editHooks([&](PlayoutHooks& h) { h.peekTransition = [] { return Transition::cut(); }; });
        editHooks([&](PlayoutHooks& h) {
            h.nextItemProvider = [&]() -> std::optional<std::pair<Track, Transition>> {
                if (!c.nextAvailable)
                    return std::nullopt;
                return std::make_pair(levelTrack("Next", 20, 0.5f, 0.5f), Transition::crossfade(5));
            };
        });
        ASSERT_TRUE(engine->startTrack(levelTrack("Silent", 20, 0, 0), Transition::cut()));
        run(int(2.5 * 30));
        EXPECT_EQ(engine->deadAir(), c.flagged);
        EXPECT_EQ(engine->isPlaying(), c.playingAfter);
        // No track on air is compared as an empty title, which is what the stopped case lists.
        EXPECT_EQ(engine->nowPlaying() ? engine->nowPlaying()->title : QString(), c.nowPlayingAfter);
        EXPECT_EQ(engine->status(), c.status);
    }
    engine->mixer().setGain(MixerChannel::deckA, 0);
    engine->mixer().setGain(MixerChannel::deckB, 0);
}

TEST_F(EngineTest, SoundClearsTheDeadAirFlagWithinOneMeterBuffer)
{
    defaults.setValue("deadAirSeconds", 1.0);
    ASSERT_TRUE(engine->startTrack(levelTrack("Silent", 20, 0, 0), Transition::cut()));
    run(40);
    ASSERT_TRUE(engine->deadAir());
    // The level is linear: 0.003 is about -50.5 dBFS and 0.004 about -48, one on each side of the
    // -50 limit.
    engine->handleLevel(0.003f); // below -50 dBFS at unity faders: still silence
    EXPECT_TRUE(engine->deadAir());
    engine->handleLevel(0.004f);
    EXPECT_FALSE(engine->deadAir());
    // Clearing the flag also restarts the count, and 40 ticks, or 1.33 s, pass the 1 s limit
    // again.
    run(40);
    ASSERT_TRUE(engine->deadAir());
    // The next item is silent as well, so only the start itself can have cleared the flag.
    ASSERT_TRUE(engine->startTrack(levelTrack("Next", 20, 0, 0), Transition::cut()));
    EXPECT_FALSE(engine->deadAir()) << "a start clears it";
}

TEST_F(EngineTest, StopFadesOrCutsAndPauseResumesOnlyWhatStillPlays)
{
    ASSERT_TRUE(engine->startTrack(levelTrack("A", 20, 0.5f, 0.5f), Transition::cut()));
    run(2);
    engine->stop(1.0);
    // The engine counts as stopped as soon as the fade begins, while the deck goes on sounding for
    // its second.
    EXPECT_FALSE(engine->isPlaying()) << "not playing at once";
    auto out = run(15);
    // 15 of 30 ticks are halfway, where the cosine gives 0.5 * 0.707 = 0.354. The tolerance covers
    // the one tick by which the sound trails the volume.
    EXPECT_NEAR(last(out[0]), 0.5 * std::cos(0.5 * M_PI / 2), 0.02);
    out = run(20);
    EXPECT_NEAR(last(out[0]), 0, 1e-6);

    ASSERT_TRUE(engine->startTrack(levelTrack("B", 20, 0.5f, 0.5f), Transition::cut()));
    run(2);
    engine->stop(0.04);
    out = run(2);
    EXPECT_NEAR(last(out[0]), 0, 1e-6) << "below 0.05 s the stop is immediate";

    ASSERT_TRUE(engine->startTrack(levelTrack("C", 20, 0.5f, 0.5f), Transition::cut()));
    run(2);
    engine->pauseProgram();
    // A second pause finds the deck already silent. It must not make the engine forget what the
    // first one paused, since a single resume has to bring it back.
    engine->pauseProgram();
    out = run(3);
    EXPECT_NEAR(last(out[0]), 0, 1e-6);
    const double elapsedPaused = engine->deckState(0).elapsed();
    engine->resumeProgram();
    out = run(3);
    EXPECT_NEAR(last(out[0]), 0.5, 1e-3);
    EXPECT_GE(engine->deckState(0).elapsed(), elapsedPaused);

    engine->pauseProgram();
    // The stop takes the deck out of what the resume would restart.
    engine->stop(0);
    engine->resumeProgram();
    out = run(3);
    EXPECT_NEAR(last(out[0]), 0, 1e-6) << "a deck stopped while paused stays silent";
}

TEST_F(EngineTest, ResumeSnapshotNeedsTheMinimumRemaining)
{
    ASSERT_TRUE(engine->startTrack(levelTrack("A", 10, 0.5f, 0.5f), Transition::cut()));
    run(int(5.1 * 30)); // 4.9 s left
    // With 4.9 s left a minimum of 5 gives no snapshot, while 4 does. The snapshot's cue-in is
    // moved to the current position, and its cue-out of -1 still means the end of the file.
    EXPECT_FALSE(engine->resumeSnapshot(5));
    const auto snap = engine->resumeSnapshot(4);
    ASSERT_TRUE(snap);
    EXPECT_NEAR(snap->cueIn, 5.1, 0.05);
    EXPECT_EQ(snap->cueOut, -1);
}

TEST_F(EngineTest, DeviceSwitchResumesAtThePosition)
{
    std::vector<Track> started;
    QObject::connect(engine.get(), &PlayoutEngine::trackStarted,
                     [&](const Track& t) { started.push_back(t); });
    ASSERT_TRUE(engine->startTrack(levelTrack("A", 20, 0.5f, 0.5f), Transition::cut()));
    run(90); // 3 s in
    engine->routeAir(QString());
    EXPECT_EQ(started.size(), 1u) << "routing to the device in use does not interrupt the song";
    // The switch restarts the song as a new start from its position, so trackStarted fires again
    // with a cue-in near 3. Passing true also stores the choice, which is read back below.
    engine->setOutputDevice("phones", true);
    ASSERT_EQ(started.size(), 2u);
    EXPECT_NEAR(started.back().cueIn, 3.0, 0.05);
    EXPECT_TRUE(engine->isPlaying());
    EXPECT_EQ(engine->outputDevice(), "phones");
    EXPECT_EQ(UserDefaults::standard().stringValue("stationOutputUID"), QString("phones"));

    // 3 + 16.5 = 19.5 s are played, leaving half a second. The restart point is held at 20 - 1 =
    // 19, independent of the exact position, which is why the tolerance can be so small.
    run(int(16.5 * 30)); // under a second left
    engine->handleConfigurationChange();
    EXPECT_NEAR(started.back().cueIn, 19.0, 1e-6)
        << "a song with under a second left comes back a second before its end";
    EXPECT_EQ(engine->status(), "Audio device changed — playback continued.");

    // Nothing playing: the output stops and waits for the next start.
    engine->stop(0);
    engine->handleConfigurationChange();
    EXPECT_EQ(engine->status(), "Audio device changed.");
    EXPECT_FALSE(engine->isRunning());
}

TEST_F(EngineTest, AnUnpluggedDeviceHandsTheAirToTheDefaultOne)
{
    std::set<QString> present = {"", "usb"};
    // The factory looks at the set each time it is called, so erasing a name there makes the next
    // attempt on that device fail.
    engine = makeEngine([&present](audio::Graph& g, const QString& device) -> std::unique_ptr<audio::Output> {
        if (present.count(device))
            return std::make_unique<audio::OfflineOutput>(g);
        return std::make_unique<RefusingOutput>(g);
    });
    engine->setOutputDevice("usb", true);
    ASSERT_TRUE(engine->startTrack(levelTrack("A", 20, 0.5f, 0.5f), Transition::cut()));
    run(30);
    present.erase("usb");
    engine->handleConfigurationChange();
    EXPECT_EQ(engine->status(), "Audio device changed — playback continued.");
    // Only the output in use has changed; the chosen name must not be overwritten by the fallback.
    EXPECT_EQ(engine->outputDevice(), "usb") << "the choice is kept for when it comes back";
    const auto out = run(3);
    EXPECT_NEAR(last(out[0]), 0.5, 1e-3);
}

TEST_F(EngineTest, DeviceChangeUnderAPausingCartKeepsTheMusicPaused)
{
    ASSERT_TRUE(engine->startTrack(levelTrack("A", 20, 0.5f, 0.5f), Transition::cut()));
    run(30);
    engine->pauseProgram();
    // The change builds the playback again at the song's position. The pause has to survive that,
    // and the later resume must still find the deck to start.
    engine->handleConfigurationChange();
    auto out = run(5);
    EXPECT_NEAR(last(out[0]), 0, 1e-6) << "the music must not restart over the cart";
    engine->resumeProgram();
    out = run(3);
    EXPECT_NEAR(last(out[0]), 0.5, 1e-3);
}

TEST_F(EngineTest, StreamsKeepTheGraphRunningAcrossADeviceChange)
{
    std::atomic<int> blocks = 0;
    std::atomic<int> frames = 0;
    const audio::Tap::Token token = engine->addPcmSubscriber([&](const audio::Tap::Block& b) {
        ++blocks;
        frames = b.frames;
    });
    // No track is playing here: the subscriber alone is the reason to keep rendering, where an
    // engine without one stops on a device change.
    ASSERT_TRUE(engine->ensureRunning());
    engine->handleConfigurationChange();
    EXPECT_TRUE(engine->isRunning());
    run(10);
    // Subscribers run on their own threads, a moment after the render.
    EXPECT_TRUE(QTest::qWaitFor([&] { return blocks > 0; }, 5000));
    EXPECT_EQ(frames, PlayoutEngine::kMeterTapFrames);
    engine->removePcmSubscriber(token);
}

TEST_F(EngineTest, TheStreamCarriesTheVoiceTheStationDoesNotPlay)
{
    // A constant voice of 0.2 on the microphone bus.
    auto ring = std::make_shared<audio::SampleRing>(1, 1 << 20);
    // 524,288 frames are almost 11 s at 48 kHz. The renders below take at most 180 ticks, or 6 s,
    // so the voice cannot run out before the last check.
    const std::vector<float> voice(1 << 19, 0.2f);
    ring->write(voice.data(), int64_t(voice.size()));
    audio::Node* mic = engine->stationBuses().graph().add<audio::SourceNode>(ring);
    engine->stationBuses().graph().connect(mic, engine->stationBuses().micBus());
    // -6 dB is a factor of 0.501, so the voice should come out at 0.2 * 0.501, about 0.1.
    engine->mixer().setGain(MixerChannel::master, -6);

    std::mutex lock;
    float streamLevel = -1;
    int64_t streamFrames = 0;
    int programFrames = 0;
    const audio::Tap::Token streamToken = engine->addPcmSubscriber([&](const audio::Tap::Block& b) {
        std::lock_guard guard(lock);
        streamLevel = b.channels[0][b.frames - 1];
        streamFrames += b.frames;
    });
    const audio::Tap::Token programToken = engine->addProgramSubscriber([&](const audio::Tap::Block& b) {
        std::lock_guard guard(lock);
        programFrames = b.frames;
    });
    ASSERT_TRUE(engine->ensureRunning());
    // The taps deliver on their own threads, some time after the render: wait for them.
    auto streamCarriesTheVoice = [&](int64_t renderedBefore) {
        std::lock_guard guard(lock);
        // Asking for a full block beyond the frames rendered earlier keeps a block from before the
        // switch from passing as proof. The lock is taken in here, so a caller must not hold it.
        return streamFrames >= renderedBefore + PlayoutEngine::kMeterTapFrames &&
               std::abs(streamLevel - 0.2 * 0.501) < 0.001;
    };

    auto out = run(10);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            std::lock_guard guard(lock);
            return programFrames > 0;
        },
        5000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return streamCarriesTheVoice(0); }, 5000));
    {
        std::lock_guard guard(lock);
        EXPECT_NEAR(streamLevel, 0.2 * 0.501, 0.001) << "monitored: the stream is the station output";
        EXPECT_EQ(programFrames, PlayoutEngine::kProgramTapFrames);
    }
    EXPECT_NEAR(last(out[0]), 0.2 * 0.501, 0.001);

    engine->setMicMonitor(false);
    // The ten ticks of the first run were heard with monitoring on, so only stream frames after
    // them count.
    const int64_t renderedBefore = 10 * kTickFrames;
    out = run(10);
    EXPECT_NEAR(last(out[0]), 0, 1e-6) << "the station output no longer plays the voice";
    // The voice reaches the stream through the microphone tap, whose thread may run behind
    // the stream's: it is mixed into a later block, so render on until one carries it.
    EXPECT_TRUE(runUntil([&] { return streamCarriesTheVoice(renderedBefore); }, 150))
        << "the stream still carries it, at the master's gain";
    // A new output device re-wires the path; the voice must stay off the air.
    engine->setOutputDevice("other", false);
    out = run(10);
    EXPECT_NEAR(last(out[0]), 0, 1e-6) << "after a device change the station output still lacks the voice";
    // The subscribers' threads read this test's locals: they end before the locals do.
    engine->removePcmSubscriber(streamToken);
    engine->removeProgramSubscriber(programToken);
}

TEST_F(EngineTest, AHeldEncoderDelaysNeitherTheMetersNorTheDeadAirWatch)
{
    defaults.setValue("deadAirSeconds", 2.0);
    // A stream encoder that hangs on its first block until the test lets it go (or, should
    // it hold up the render, for long enough to show that).
    std::atomic<bool> release = false;
    std::atomic<bool> firstReturned = false;
    std::atomic<int> calls = 0;
    const audio::Tap::Token token = engine->addPcmSubscriber([&](const audio::Tap::Block&) {
        // Only the first block is held; the later ones return at once, so the encoder can catch up
        // after its release.
        if (calls++ > 0)
            return;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(15);
        // The time limit ends the wait even if an earlier failure means the release never comes.
        while (!release && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        firstReturned = true;
    });
    ASSERT_TRUE(engine->startTrack(levelTrack("A", 20, 0.5f, 0.25f), Transition::cut()));
    // Four seconds are twice the silence limit, so a watch that was starved of levels would have
    // raised the flag by now.
    run(4 * 30);

    EXPECT_TRUE(QTest::qWaitFor([&] { return calls > 0; }, 5000)) << "the encoder got its block";
    EXPECT_FALSE(firstReturned) << "four seconds rendered while the encoder held its first block";
    EXPECT_NEAR(engine->master().db()[0], 20 * std::log10(0.5), 0.1) << "the meters follow the output";
    EXPECT_NEAR(engine->master().db()[1], 20 * std::log10(0.25), 0.1);
    EXPECT_NEAR(engine->live().level(), 0.5, 0.01);
    EXPECT_FALSE(engine->deadAir()) << "the silence watch heard the song past its two-second limit";
    // The held callback is let go before its subscriber is removed, so that it can return.
    release = true;
    engine->removePcmSubscriber(token);
}

TEST_F(EngineTest, RenderingACrossfadeAllocatesNothing)
{
    ASSERT_TRUE(engine->startTrack(levelTrack("A", 20, 0.5f, 0.5f), Transition::cut()));
    // The subscriber brings the stream's tap into the measured path as well.
    engine->addPcmSubscriber([](const audio::Tap::Block&) {});
    run(5);
    ASSERT_TRUE(engine->startTrack(levelTrack("B", 20, 0.5f, 0.5f), Transition::crossfade(2)));
    // The count is read after the start, so what loading the track allocates is left out. The 90
    // ticks then cover the whole 2 s fade and the outgoing deck's stop.
    const uint64_t before = audio::RtAllocGuard::allocations();
    run(90);
    EXPECT_EQ(audio::RtAllocGuard::allocations(), before);
}

TEST_F(EngineTest, StreamVoiceLagStaysInsideTheRing)
{
    // At 48 kHz the limit is a quarter of a second plus one block, 14,048 frames. At the high rate
    // the ring decides instead, less one block.
    EXPECT_EQ(PlayoutEngine::streamVoiceMaxLag(48000, 2048), 12000 + 2048);
    EXPECT_EQ(PlayoutEngine::streamVoiceMaxLag(384000, 2048), PlayoutEngine::kMicRingFrames - 2048);
}

TEST_F(EngineTest, MetersFollowTheOutput)
{
    ASSERT_TRUE(engine->startTrack(levelTrack("A", 20, 0.5f, 0.25f), Transition::cut()));
    run(10);
    EXPECT_NEAR(engine->master().db()[0], 20 * std::log10(0.5), 0.1);
    EXPECT_NEAR(engine->master().db()[1], 20 * std::log10(0.25), 0.1);
    // The live level is linear and follows the louder channel, here the left one.
    EXPECT_NEAR(engine->live().level(), 0.5, 0.01);
    // The first start loads deck B (the deck not on air).
    EXPECT_NEAR(engine->mixer().levels()[1], (20 * std::log10(0.5) + 60) / 60, 0.001);
    EXPECT_EQ(engine->mixer().levels()[0], 0);
    EXPECT_TRUE(engine->deckState(1).isOnAir());
    EXPECT_FALSE(engine->deckState(0).isOnAir());
}
