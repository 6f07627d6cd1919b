/*
 * Drives LiveMic without a sound device: a TestMic stands behind the inputs, and an offline engine
 * hands its output to the test through renderOffline(). A start runs in steps on the event loop,
 * so the tests call goOnAir() and then pump events before they look at the result, while going off
 * air takes effect at once. The voice is pushed into the input with pull(), and each block has to
 * be there before the render that should carry it. A simulated clock decides whether a device
 * change comes soon after going live or late.
 */
#include "core/Clock.h"
#include "core/StationDefaults.h"
#include "core/UserDefaults.h"
#include "playout/PlayoutEngine.h"
#include "playout/ProgramDucker.h"
#include "voice/FastMicInput.h"
#include "voice/LiveMic.h"
#include "voice/MicCapture.h"
#include "voice/MicRingNode.h"
#include "voice/VoiceFXStore.h"

#include "support/TempStation.h"
#include "support/TestSignals.h"
#include "support/ToneSpan.h"
#include "TestMic.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <cmath>

using namespace quorvane;
using quorvane::test::TestMic;

namespace {

// LiveMic is built on the engine, the effects store and the input, and the input on the TestMic's
// factory, so live is declared last and destroyed first.
class LiveMicTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        registerStationDefaults(UserDefaults::standard());
        auto options = PlayoutEngine::Options::offline();
        engine = std::make_unique<PlayoutEngine>(std::move(options));
        fast = std::make_shared<FastMicInput>(mic.factory());
        live = std::make_unique<LiveMic>(*engine, fx, fast);
    }

    void settle()
    {
        // A start needs more than one pass: the first prepares the input and a later one starts
        // it. Twenty passes leave room for follow-up events and still come to an end.
        for (int i = 0; i < 20; ++i)
            QCoreApplication::processEvents();
    }
    void goLive()
    {
        live->goOnAir();
        settle();
        ASSERT_TRUE(live->onAir()) << live->status().toStdString();
    }
    // A block of the voice as the device would deliver it.
    void speak(float level, int frames = 256)
    {
        // Every sample has the same value, so the block's peak is exactly level, which the meter
        // test relies on.
        std::vector<float> block(size_t(frames), level);
        fast->pull(block.data(), frames);
    }

    test::TempStation station;
    SimulatedClock clock{1'000'000};
    std::unique_ptr<PlayoutEngine> engine;
    VoiceFXStore fx;
    TestMic mic;
    std::shared_ptr<FastMicInput> fast;
    std::unique_ptr<LiveMic> live;
};

} // namespace

TEST_F(LiveMicTest, GoesOnAirAndTheVoiceReachesTheStationOutput)
{
    live->setUseFX(false);
    goLive();
    EXPECT_FALSE(live->starting());
    EXPECT_EQ(live->connectedKey(), "fast@48000");
    EXPECT_EQ(live->status(),
              "ON AIR — " + live->inputName() + ". Use headphones, or the mic will pick up the station.");
    EXPECT_TRUE(engine->micSidechain());
    EXPECT_TRUE(engine->programDucker().sidechainOn());
    double energy = 0;
    for (int i = 0; i < 20; ++i) {
        speak(0.5f);
        const auto out = engine->renderOffline(256);
        for (float s : out[0])
            energy += double(s) * s;
    }
    // Samples at 0.5 would sum to 20 * 256 * 0.25 = 1280. The limit of 51.2 stands for an average
    // level of only 0.1, so it leaves room for level changes on the way but fails on silence.
    EXPECT_GT(energy, 20 * 256 * 0.01);

    live->goOffAir("Mic is off air.");
    EXPECT_FALSE(live->onAir());
    EXPECT_EQ(mic.open, 0); // the input is closed
    EXPECT_FALSE(engine->micSidechain());
    EXPECT_FALSE(engine->programDucker().sidechainOn());
}

TEST_F(LiveMicTest, FailuresSayWhyAndLeaveItOffAir)
{
    // The first case fails while the input is prepared, the second opens it and fails at the
    // start. One LiveMic goes through both, so a failure also has to leave it able to try again.
    struct Case {
        bool opens, starts;
        const char* status;
    } cases[] = {
        {false, true, "No microphone found — check the input device in the sound settings."},
        {true, false, "Couldn't open the microphone (start, error -3)."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        mic.opens = c.opens;
        mic.starts = c.starts;
        live->goOnAir();
        EXPECT_TRUE(live->starting());
        live->goOnAir(); // a second press while starting changes nothing
        settle();
        EXPECT_FALSE(live->onAir());
        EXPECT_FALSE(live->starting());
        EXPECT_EQ(live->status(), c.status);
        EXPECT_EQ(mic.open, 0);
    }
}

TEST_F(LiveMicTest, TakenOffAirWhileStartingItNeverEndsOnAir)
{
    // The first round cancels before any queued step has run, the second between preparing and
    // starting. In both, the steps still queued must not put the mic on air or replace the status.
    for (int settleFirst = 0; settleFirst < 2; ++settleFirst) {
        live->goOnAir();
        if (settleFirst)
            QCoreApplication::processEvents(); // prepared, start still pending
        live->goOffAir("Mic taken off air to record a cart.");
        settle();
        EXPECT_FALSE(live->onAir());
        EXPECT_FALSE(live->starting());
        EXPECT_EQ(live->status(), "Mic taken off air to record a cart.");
        EXPECT_EQ(mic.open, 0);
    }
    goLive(); // and the next start works
}

TEST_F(LiveMicTest, TheWiringIsReusedOnTheNextStart)
{
    goLive();
    audio::Node* source = live->sourceNode();
    ASSERT_NE(source, nullptr);
    live->goOffAir("Mic is off air.");
    goLive();
    // The same node object comes back, though the device behind it is opened anew: opened counts
    // the openings, 2 by now, where open counts those still open.
    EXPECT_EQ(live->sourceNode(), source);
    EXPECT_EQ(mic.opened, 2);
}

TEST_F(LiveMicTest, TalkOverKeysTheDuckingUnlessACartHoldsIt)
{
    // The side-chain is on when either the talk-over or a cart asks for it, while micSidechain()
    // follows the talk-over alone. With talk-over off and a cart on, the ducker therefore stays
    // keyed although the mic's own flag is false.
    struct Case {
        bool talkover, cart, sidechainOn;
    } cases[] = {{true, false, true}, {false, false, false}, {false, true, true}, {true, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "talkover " << c.talkover << " cart " << c.cart);
        engine->setSidechainSource(PlayoutEngine::SidechainSource::cart, c.cart);
        live->setTalkover(c.talkover);
        live->setDuckDepthDB(9);
        live->applyDuck();
        EXPECT_EQ(engine->micSidechain(), c.talkover);
        EXPECT_EQ(engine->programDucker().sidechainOn(), c.sidechainOn);
        EXPECT_EQ(engine->programDucker().depthDB(), 9);
    }
}

TEST_F(LiveMicTest, EffectsOffLeaveTheProcessorPlain)
{
    VoiceFXSettings s = fx.settings();
    s.enabled = true;
    s.chorusOn = true;
    s.noiseReduction = 0.5f;
    live->applyFX(s);
    EXPECT_FLOAT_EQ(fast->dsp().gateAmount(), 0.5f);
    EXPECT_TRUE(fast->dsp().chorusOn());
    live->setUseFX(false);
    // Storing settings that have the effects enabled must not bring them back into the processor
    // while LiveMic is told not to use them.
    fx.setSettings(s);
    settle();
    EXPECT_EQ(fast->dsp().gateAmount(), 0.0f);
    EXPECT_FALSE(fast->dsp().chorusOn());
    live->setGainDB(-6);
    EXPECT_NEAR(fast->dsp().gainLinear(), 0.501f, 0.001f);
}

TEST_F(LiveMicTest, ADeviceChangeSoonAfterGoingLiveKeepsTheVoiceALaterOneTakesItOff)
{
    goLive();
    clock.advance(1.5);
    engine->handleConfigurationChange();
    EXPECT_TRUE(live->onAir());
    // Now 5 s after going live, where the first change came at 1.5 s; the time allowed ends
    // between the two.
    clock.advance(3.5);
    engine->handleConfigurationChange();
    EXPECT_FALSE(live->onAir());
    EXPECT_EQ(live->status(), "Audio device changed — mic taken off air. Press ON AIR again.");
    EXPECT_FALSE(engine->programDucker().sidechainOn());
    EXPECT_EQ(mic.open, 0);
}

TEST_F(LiveMicTest, TheMeterShowsSixtyDecibelsAndFalls)
{
    live->setUseFX(false);
    goLive();
    live->meterStep();
    EXPECT_EQ(live->level(), 0.0f);
    speak(1.0f);
    live->meterStep();
    EXPECT_NEAR(live->level(), 1.0f, 1e-4f);
    live->meterStep();
    // Each step without a louder peak multiplies the level by 0.8: 1, then 0.8, then 0.64.
    // Subtracting 0.2 would give 0.6 at the last one.
    EXPECT_NEAR(live->level(), 0.8f, 1e-4f);
    speak(0.001f); // -60 dBFS shows nothing, so the fall goes on
    live->meterStep();
    EXPECT_NEAR(live->level(), 0.64f, 1e-4f);
}

TEST_F(LiveMicTest, TheCaptureInputStandsInWhenTheFastOneWillNotOpen)
{
    TestMic captureMic;
    auto capture = std::make_shared<MicCapture>(captureMic.factory());
    LiveMic fallback(*engine, fx, fast, capture);
    fallback.setUseFX(false);
    mic.opens = false;
    mic.openError = "Couldn't open the microphone (open, error -1).";
    // The fast input fails in every case, so the capture decides the outcome, and the status shown
    // is the capture's rather than mic.openError. The working case comes last because the rest of
    // the test goes on from its on-air state.
    const struct {
        bool opens, starts;
        const char* status; // empty: on air
    } cases[] = {
        {false, true, "Couldn't use the microphone: the device is busy"},
        {true, false, "The microphone didn't start. Check the input device in the sound settings."},
        {true, true, ""},
    };
    captureMic.openError = "the device is busy";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        captureMic.opens = c.opens;
        captureMic.starts = c.starts;
        fallback.goOnAir();
        settle();
        EXPECT_FALSE(fallback.starting());
        EXPECT_EQ(fallback.onAir(), !*c.status);
        if (*c.status) {
            EXPECT_EQ(fallback.status(), c.status);
        }
    }
    ASSERT_TRUE(fallback.onAir());
    EXPECT_FALSE(fallback.lowLatency());
    EXPECT_EQ(fallback.connectedKey(), "capture@48000");
    double energy = 0;
    std::vector<float> voice(1024, 0.5f);
    for (int i = 0; i < 8; ++i) {
        capture->pull(voice.data(), 1024);
        const auto out = engine->renderOffline(1024);
        for (float s : out[0])
            energy += double(s) * s;
    }
    EXPECT_GT(energy, 8 * 1024 * 0.01) << "the capture's larger blocks play without gaps";

    // Back on the low-latency input the chain is wired to it again.
    fallback.goOffAir("Mic is off air.");
    EXPECT_EQ(captureMic.open, 0);
    mic.opens = true;
    fallback.goOnAir();
    settle();
    EXPECT_TRUE(fallback.lowLatency());
    EXPECT_EQ(fallback.connectedKey(), "fast@48000");
}

TEST_F(LiveMicTest, AnInputThatVanishesSoonAfterGoingLiveRecordsOnALaterOneTakesItOff)
{
    goLive();
    clock.advance(1);
    mic.last->vanish();
    EXPECT_TRUE(live->onAir());
    EXPECT_EQ(mic.started, 2) << "recording again";
    clock.advance(4);
    mic.last->vanish();
    EXPECT_FALSE(live->onAir());
    EXPECT_EQ(live->status(), "Audio device changed — mic taken off air. Press ON AIR again.");
    EXPECT_EQ(mic.open, 0);
}

// Talk-over in a render: a music tone on a deck, the voice (another tone) through LiveMic for
// a while. The music sinks by the side-chain depth while the voice is there, stays down for
// the hold after it stops, then comes back with the release.
TEST_F(LiveMicTest, TheVoiceDucksTheMusicByTheDepthAndReleasesAfterTheHold)
{
    constexpr double kRate = 48000;
    // A 100 ms window holds 22 cycles of the music and 100 of the voice, so the voice adds nothing
    // to the level measured at 220 Hz.
    constexpr double kMusicHz = 220, kVoiceHz = 1000; // whole cycles in 100 ms windows
    constexpr int kTickFrames = int(kRate) / PlayoutEngine::kTickHz;
    const QString music = station.path("music.wav");
    ASSERT_TRUE(test::writeWav(music, {test::signals::sine(kMusicHz, 8, int(kRate), -6)}, int(kRate), true));
    live->setUseFX(false);
    live->setDuckDepthDB(9);
    live->setVoiceBandCutDB(0); // the depth alone, without the voice-band cut of the music
    live->setReleaseSeconds(0.5);
    goLive();
    live->applyDuck();
    Track track;
    track.path = music;
    track.duration = 8;
    ASSERT_TRUE(engine->startTrack(track, Transition::cut()));

    const test::Samples voice = test::signals::sine(kVoiceHz, 2, int(kRate), -6);
    const int voiceFrom = 30, voiceTicks = 45; // one second of music alone, then 1.5 s of voice
    test::Samples out;
    for (int tick = 0; tick < 180; ++tick) {
        if (tick >= voiceFrom && tick < voiceFrom + voiceTicks) {
            std::vector<float> block(voice.begin() + (tick - voiceFrom) * kTickFrames,
                                     voice.begin() + (tick - voiceFrom + 1) * kTickFrames);
            fast->pull(block.data(), kTickFrames);
        } else {
            // Silence is delivered too, as an open microphone sends blocks all the time, so the
            // input runs on before and after the voice.
            speak(0.0f, kTickFrames);
        }
        const auto rendered = engine->renderOffline(kTickFrames);
        out.insert(out.end(), rendered[0].begin(), rendered[0].end());
        // The clock and the tick follow each render by exactly the time rendered, which keeps the
        // engine's timing in step with its audio.
        clock.advance(1.0 / PlayoutEngine::kTickHz);
        engine->tick();
    }
    const auto musicDB = [&](double atSeconds) {
        const double a = test::ToneSpan::amplitudeAt(out, int64_t(atSeconds * kRate), int64_t(kRate / 10),
                                                     kMusicHz, kRate);
        return 20 * std::log10(a);
    };
    const double before = musicDB(0.8);
    // The voice ends at (30 + 45) / 30 = 2.5 s, so the checks below look at 2.3, 2.55, 3.15 and 5
    // s, all within the 6 s rendered.
    const double voiceEnd = double(voiceFrom + voiceTicks) / PlayoutEngine::kTickHz;
    EXPECT_NEAR(before, -6, 0.5);
    EXPECT_NEAR(musicDB(voiceEnd - 0.2) - before, -9, 0.5) << "ducked by the depth under the voice";
    EXPECT_NEAR(musicDB(voiceEnd + 0.05) - before, -9, 1.0) << "still down within the hold";
    // 0.65 s after the voice ends the music must be on its way: up more than 3 dB from the -9, but
    // still more than 1.5 dB short of its level before.
    const double releasing = musicDB(voiceEnd + 0.25 + 0.4) - before;
    EXPECT_GT(releasing, -6.0);
    EXPECT_LT(releasing, -1.5);
    EXPECT_NEAR(musicDB(voiceEnd + 2.5) - before, 0, 0.5) << "released";
}
