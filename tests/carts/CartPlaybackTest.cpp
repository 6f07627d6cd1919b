// Pads played on the station graph, rendered offline: the cart's sound on the right channel,
// the deck's music on the left.
#include "CartFixture.h"

#include "playout/NowPlayingCenter.h"

#include <QTest>

namespace quorvane::test {
namespace {

using Playback = CartTest;
using Over = CartOptions::Over;

// trigger() is a toggle: it starts an idle pad and stops a playing one. The 0.2 s clip first ends
// by running out, then is stopped by hand.
TEST_F(Playback, TriggerPlaysToTheEndAndASecondTriggerStops)
{
    bank->assign(0, cartFile("Short", 0.2, 0.25f));
    bank->trigger(0);
    EXPECT_TRUE(bank->cart(0).isPlaying);
    auto out = play(3);
    EXPECT_NEAR(out[1][100], 0.25f, 1e-3) << "the cart sounds at once";
    // A cart that runs out stays marked as playing until checkEnds() looks, so the condition calls
    // it before reading isPlaying.
    ASSERT_TRUE(runUntil(
        [&] {
            bank->checkEnds();
            return !bank->cart(0).isPlaying;
        },
        30));
    EXPECT_NEAR(last(play()[1]), 0, 1e-6);

    bank->trigger(0);
    play(2);
    bank->trigger(0);
    EXPECT_FALSE(bank->cart(0).isPlaying) << "a press of a playing pad stops it";
    play(2);
    EXPECT_NEAR(last(play()[1]), 0, 1e-6);
    bank->trigger(0);
    EXPECT_TRUE(bank->cart(0).isPlaying) << "and the next press starts it again";
    EXPECT_NEAR(play(2)[1][2000], 0.25f, 1e-3);
}

TEST_F(Playback, EveryPressPlaysThePadFromItsFirstFrame)
{
    // A saw that never crosses zero, so its first sound marks where the pad began; longer
    // than what a press finds read ahead, so the file is read on from there.
    const size_t n = size_t(1.5 * kRate);
    // The values climb from 0.05 to just under 0.25 in steps of about 0.0004, forty times the
    // tolerance used below, so a shift of a single frame shows. The period of 499 frames is prime,
    // so a dropped or repeated block is unlikely to line up with the pattern again.
    Samples saw(n);
    for (size_t i = 0; i < n; ++i)
        saw[i] = 0.05f + 0.2f * float(i % 499) / 499.0f;
    const QString path = station.path("saw.wav");
    ASSERT_TRUE(writeWav(path, {Samples(n, 0.0f), saw}, kRate, true));
    ASSERT_TRUE(bank->assign(0, path));

    const auto pressAndHearItAll = [&] {
        bank->trigger(0);
        ASSERT_TRUE(bank->cart(0).isPlaying);
        // 1.6 s outlasts the 1.5 s file, and play() calls checkEnds() after each tick, so the pad
        // has to be idle when this returns.
        const Samples right = play(int(1.6 * PlayoutEngine::kTickHz))[1];
        EXPECT_FALSE(bank->cart(0).isPlaying) << "played out";
        const auto first = std::find_if(right.begin(), right.end(), [](float v) { return v != 0; });
        ASSERT_NE(first, right.end());
        const size_t at = size_t(first - right.begin());
        EXPECT_LT(at, 512u) << "the pad sounds at once";
        size_t wrong = 0;
        // The size check short-circuits the sample read, so a render that is too short counts as
        // wrong frames instead of being read past its end.
        for (size_t i = 0; i < n; ++i)
            wrong += at + i >= right.size() || std::abs(right[at + i] - saw[i]) > 1e-5f;
        EXPECT_EQ(wrong, 0u);
    };
    {
        SCOPED_TRACE("the first press");
        pressAndHearItAll();
    }
    {
        SCOPED_TRACE("a press after one stopped half-way, with the file read on to its middle");
        bank->trigger(0);
        play(int(0.8 * PlayoutEngine::kTickHz));
        bank->trigger(0);
        ASSERT_FALSE(bank->cart(0).isPlaying);
        // Sound left over from the stopped playback must be gone before the next press, or the
        // lambda would take its first non-zero sample for the new start.
        play(2);
        pressAndHearItAll();
    }
}

TEST_F(Playback, AnEndOfAnEarlierPlaybackDoesNotEndTheNextOne)
{
    bank->assign(0, cartFile("Blip", 0.05));
    bank->trigger(0);
    run(4); // played out, but the bank has not looked yet
    bank->stopCart(0);
    bank->trigger(0);
    // The end still pending belongs to the playback that stopCart() closed. If it were matched by
    // slot alone, the new playback would be marked as ended here.
    bank->checkEnds();
    EXPECT_TRUE(bank->cart(0).isPlaying);
    play(4);
    EXPECT_FALSE(bank->cart(0).isPlaying);
}

TEST_F(Playback, ModesActOnTheMusicWhilePadsPlay)
{
    auto& ducker = engine->programDucker();
    bank->assign(0, cartFile("DuckLow", 5));
    bank->assign(1, cartFile("DuckHigh", 5));
    bank->assign(2, cartFile("Clamp", 5));
    // The three options are the fade-in in seconds, the effect on the music and the level the
    // music is ducked to.
    bank->setOptions({0, Over::duck, 0.3f}, 0);
    bank->setOptions({0, Over::duck, 0.6f}, 1);

    const struct {
        float level, target;
    } clamps[] = {{1.5f, 1.0f}, {-0.2f, 0.0f}};
    // duckTarget() is read with no tick in between, so it has to change with the press and the
    // stop themselves. A target of 1.0 leaves the music at full level.
    for (const auto& c : clamps) {
        bank->setOptions({0, Over::duck, c.level}, 2);
        bank->trigger(2);
        EXPECT_EQ(ducker.duckTarget(), c.target);
        bank->stopCart(2);
        EXPECT_EQ(ducker.duckTarget(), 1.0f);
    }

    ASSERT_TRUE(engine->startTrack(levelTrack("Song", 20, 0.5f, 0.0f), Transition::cut()));
    play(5);
    bank->trigger(0);
    // Each change gets 40 ticks to settle before the left channel is read: 0.5 × 0.3 = 0.15 here,
    // 0.5 × 0.6 = 0.30 after the second pad.
    auto out = play(40);
    EXPECT_NEAR(last(out[0]), 0.5f * 0.3f, 0.01) << "a duck pad lowers the deck by its level";
    bank->trigger(1);
    out = play(40);
    EXPECT_NEAR(last(out[0]), 0.5f * 0.6f, 0.01) << "the pad fired last sets the level";
    bank->stopCart(0);
    out = play(40);
    EXPECT_NEAR(last(out[0]), 0.5f * 0.6f, 0.01) << "another duck pad still holds the music";
    bank->stopCart(1);
    out = play(40);
    EXPECT_NEAR(last(out[0]), 0.5f, 0.01);
}

TEST_F(Playback, SidechainPadKeysTheDuckerAndHandsItBackToTheMicrophone)
{
    auto& ducker = engine->programDucker();
    ASSERT_TRUE(engine->startTrack(levelTrack("Song", 30, 0.5f, 0.0f), Transition::cut()));
    bank->assign(0, cartFile("Voice", 20, 0.5f));
    bank->setOptions({0, Over::sidechain, 0.3f}, 0);
    // Talk-over is on in the first round and off in the second, so the loop leaves neither key
    // active for the check after it. In both rounds the cart takes the key and stopCart() gives it
    // back.
    for (const bool talkover : {true, false}) {
        SCOPED_TRACE(talkover);
        engine->setSidechainSource(PlayoutEngine::SidechainSource::mic, talkover);
        bank->trigger(0);
        EXPECT_TRUE(engine->cartSidechain());
        EXPECT_TRUE(ducker.sidechainOn());
        EXPECT_LT(last(play(30)[0]), 0.5f * 0.8f) << "the cart's own level ducks the music";
        bank->stopCart(0);
        EXPECT_FALSE(engine->cartSidechain());
        EXPECT_EQ(ducker.sidechainOn(), talkover) << "the microphone's talk-over still needs it";
    }
    EXPECT_NEAR(last(play(90)[0]), 0.5f, 0.01) << "with neither key the music comes back";
}

TEST_F(Playback, PausePadsHoldTheMusicUntilTheLastOneStops)
{
    bank->assign(0, cartFile("P1", 5));
    bank->assign(1, cartFile("P2", 5));
    bank->assign(2, cartFile("Plain", 5));
    bank->setOptions({0, Over::pause, 0.3f}, 0);
    bank->setOptions({0, Over::pause, 0.3f}, 1);
    bank->setOptions({0, Over::duck, 0.5f}, 2);
    ASSERT_TRUE(engine->startTrack(levelTrack("Song", 20, 0.5f, 0.0f), Transition::cut()));
    play(5);
    bank->trigger(0);
    bank->trigger(1);
    EXPECT_NEAR(last(play(3)[0]), 0, 1e-6) << "the music pauses";
    bank->stopCart(0);
    EXPECT_NEAR(last(play(3)[0]), 0, 1e-6) << "the second pause pad still holds it";
    bank->stopCart(1);
    EXPECT_NEAR(last(play(3)[0]), 0.5f, 1e-3) << "and the music resumes";

    // stopAll gives everything back, in slot order.
    bank->trigger(0);
    bank->trigger(1);
    bank->trigger(2);
    play(3);
    bank->stopAll();
    EXPECT_EQ(engine->programDucker().duckTarget(), 1.0f);
    EXPECT_NEAR(last(play(40)[0]), 0.5f, 0.01);
    for (int slot = 0; slot < 3; ++slot)
        EXPECT_FALSE(bank->cart(slot).isPlaying);
}

TEST_F(Playback, ThePadGivesBackTheModeItWasFiredWith)
{
    ASSERT_TRUE(engine->startTrack(levelTrack("Song", 20, 0.5f, 0.0f), Transition::cut()));
    bank->assign(0, cartFile("Paused", 0.3));
    bank->assign(1, cartFile("Ducked", 0.3));
    play(3);
    const struct {
        int slot;
        CartOptions fired;
    } cases[] = {{0, {0, Over::pause, 0.3f}}, {1, {0, Over::duck, 0.2f}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.slot);
        bank->setOptions(c.fired, c.slot);
        bank->trigger(c.slot);
        play(2);
        // Edited while it plays: the music must still come back when it ends.
        bank->setOptions({}, c.slot);
        ASSERT_TRUE(runUntil(
            [&] {
                bank->checkEnds();
                return !bank->cart(c.slot).isPlaying;
            },
            60));
        // The clip ran out, so the bank had to undo the mode on the checkEnds() path, going by the
        // press and not by the present options. For the pause pad the level below is the telling
        // check.
        EXPECT_EQ(engine->programDucker().duckTarget(), 1.0f);
        EXPECT_NEAR(last(play(40)[0]), 0.5f, 0.01);
    }
}

TEST_F(Playback, FadeInRisesOnTheEnginesTick)
{
    bank->assign(0, cartFile("Soft", 5, 0.25f));
    bank->setOptions({0.01, Over::playOver, 0.3f}, 0);
    bank->trigger(0);
    // A tick's render starts with what is left of the block before: look past it.
    EXPECT_NEAR(play()[1][300], 0.25f, 1e-3) << "0.01 s is a hard start";
    bank->stopCart(0);

    bank->setOptions({0.02, Over::playOver, 0.3f}, 0);
    bank->trigger(0);
    EXPECT_NEAR(play()[1][300], 0, 1e-6) << "a fade starts silent";
    clock.advance(0.02);
    // The engine's tick steps the fade; the next block after its last step is at full level.
    float level = 0;
    // Each poll renders one tick and keeps its last right-hand sample; between polls qWaitFor runs
    // the Qt event loop. level lives outside the lambda so that a failure can print it.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            level = play()[1].back();
            return std::abs(level - 0.25f) < 1e-4;
        },
        2000))
        << level;
}

TEST_F(Playback, AFadeThatOutlivesItsCartLeavesTheNextPlaybackAlone)
{
    bank->assign(0, cartFile("Tiny", 0.1, 0.25f));
    bank->setOptions({30, Over::playOver, 0.3f}, 0);
    bank->trigger(0);
    ASSERT_TRUE(runUntil(
        [&] {
            bank->checkEnds();
            return !bank->cart(0).isPlaying;
        },
        30));
    bank->setOptions({}, 0);
    bank->trigger(0);
    // Any step of the old fade would now pull the volume down again: a tick steps the
    // fades after its render, so the second tick's frames show what the first one did.
    clock.advance(1);
    // If the old fade were still stepped, it would be about 1 s into its 30 s. On a sine curve
    // that is sin(π/60) ≈ 0.05, which would drop the pad from 0.25 to about 0.013, far outside the
    // tolerance.
    EXPECT_NEAR(play(2)[1].back(), 0.25f, 1e-4);
}

TEST_F(Playback, ACartFadeAndTheDecksRampsRunSideBySide)
{
    // The music on the left, the cart on the right: each channel shows one ramp alone. A
    // ramp that ended or dropped the other would leave its channel stuck part-way.
    bank->assign(0, cartFile("Bed", 5, 0.25f));
    bank->setOptions({1, Over::playOver, 0.3f}, 0);
    ASSERT_TRUE(engine->startTrack(levelTrack("A", 20, 0.4f, 0), Transition::cut()));
    play(3);

    // Follows both ramps tick by tick until 0.2 s after the longer one. music gives the expected
    // left level for an angle from 0 to π/2.
    const auto follow = [&](double cartSeconds, double deckSeconds, auto music) {
        const Date start = clock.now();
        const int ticks = int((std::max(cartSeconds, deckSeconds) + 0.2) * PlayoutEngine::kTickHz);
        for (int i = 1; i <= ticks; ++i) {
            const auto out = play();
            if (i < 2)
                continue;
            // The volume set by tick i is heard at the end of the next tick's frames.
            const double at = clock.now() - 1.0 / PlayoutEngine::kTickHz - start;
            SCOPED_TRACE(i);
            // The cart rises on a quarter sine: half-way through its 1 s it is at 0.25 × sin(π/4)
            // ≈ 0.177. min() holds the expected value at the end level once the ramp is over.
            EXPECT_NEAR(last(out[1]), 0.25 * std::sin(std::min(1.0, at / cartSeconds) * M_PI / 2), 0.01);
            EXPECT_NEAR(last(out[0]), music(std::min(1.0, at / deckSeconds) * M_PI / 2), 0.01);
        }
    };
    {
        SCOPED_TRACE("a crossfade that starts while the cart fades in and outlasts it");
        bank->trigger(0);
        ASSERT_TRUE(engine->startTrack(levelTrack("B", 20, 0.2f, 0), Transition::crossfade(2)));
        // The expected sum goes from 0.4 through (0.4 + 0.2) × 0.707 ≈ 0.424 after 1 s to 0.2
        // after 2 s. The cart's ramp ends at that middle point, and the deck's must run on.
        follow(1, 2, [](double x) { return 0.4 * std::cos(x) + 0.2 * std::sin(x); });
        EXPECT_FALSE(engine->deckState(1).isPlaying()) << "the faded-out deck stops at the end of its ramp";
        EXPECT_TRUE(engine->deckState(0).isPlaying());
        EXPECT_TRUE(bank->cart(0).isPlaying);
    }
    {
        SCOPED_TRACE("the music stopped with a fade while the cart fades in");
        // The pad still plays, so a bare trigger() would stop it; stopping first makes the press
        // start a new fade from silence.
        bank->stopCart(0);
        bank->trigger(0);
        engine->stop(0.5);
        // Now the deck's ramp is the shorter one: song B falls from 0.2 to 0 in 0.5 s while the
        // cart goes on rising for another 0.5 s.
        follow(1, 0.5, [](double x) { return 0.2 * std::cos(x); });
        EXPECT_FALSE(engine->deckState(0).isPlaying());
        EXPECT_TRUE(bank->cart(0).isPlaying);
    }
}

TEST_F(Playback, CartsAnnounceThemselvesWhileTheyPlay)
{
    NowPlayingCenter center;
    center.setIncludeCarts(true);
    QObject::connect(bank.get(), &CartBank::cartStarted, &center, &NowPlayingCenter::cartStarted);
    QObject::connect(bank.get(), &CartBank::cartEnded, &center, &NowPlayingCenter::cartEnded);
    bank->assign(4, cartFile("Weather Bed", 1.5));
    bank->setName(4, "  Weather  ");
    bank->trigger(4);
    EXPECT_TRUE(center.current().isCart);
    EXPECT_EQ(center.current().title, "Weather");
    EXPECT_NEAR(center.current().duration, 1.5, 1e-6);
    // A stop by hand has to announce the end too, or the cart would stay on show as the current
    // item.
    bank->stopCart(4);
    EXPECT_FALSE(center.current().isCart);
}

} // namespace
} // namespace quorvane::test
