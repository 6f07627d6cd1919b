// The live chain on the sound-server fixture, held to what a listener hears: a steady tone
// played into the capture source ("micfeed") must come out of each output as a steady tone,
// at every station output buffer. A reader that falls behind a burst of the output shows as
// silent runs inside the tone's span and as a lower coherent amplitude; a peak would not.
#include "audio/device/AudioDevices.h"
#include "audio/device/PrivateOutputs.h"
#include "audio/device/SoundServer.h"
#include "carts/PreviewPlayer.h"
#include "core/StationDefaults.h"
#include "core/UserDefaults.h"
#include "playout/PlayoutEngine.h"
#include "voice/FastMicInput.h"
#include "voice/HeadphoneOut.h"
#include "voice/LiveMic.h"
#include "voice/VoiceFXStore.h"
#include "voice/VoiceMonitor.h"

#include "support/SoundServerControl.h"
#include "support/SourceRecorder.h"
#include "support/TempStation.h"
#include "support/TestSignals.h"
#include "support/ToneSpan.h"
#include "MicFeed.h"
#include "SplitSinks.h"
#include "TestMic.h"

#include <QCoreApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using namespace quorvane;
namespace sig = test::signals;

namespace {

constexpr double kToneHz = 1000;
constexpr double kToneSeconds = 2.5;
constexpr double kToneDB = -6;
// Below this share of the tone's span in silent runs, and within this of the amplitude the
// chain's gain predicts, the chain is unbroken.
constexpr double kLargestSilentShare = 0.005;
constexpr double kAmplitudeToleranceDB = 1;

double dB(double ratio)
{
    return 20 * std::log10(std::max(ratio, 1e-12));
}

class LiveContinuityTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        registerStationDefaults(UserDefaults::standard());
        ASSERT_TRUE(sound.connection().isConnected()) << sound.connection().status().toStdString();
    }
    void TearDown() override { settings::stationOutputBufferFrames.remove(); }

    std::unique_ptr<PlayoutEngine> stationAt(int bufferFrames)
    {
        settings::stationOutputBufferFrames.write(bufferFrames);
        PlayoutEngine::Options options;
        options.soundServer = &sound;
        options.startTimer = false;
        return std::make_unique<PlayoutEngine>(std::move(options));
    }
    std::shared_ptr<FastMicInput> fastInput()
    {
        return std::make_shared<FastMicInput>(
            FastMicInput::pulseDevices([this]() -> audio::PulseContext& { return sound.connection(); }));
    }
    static bool onAir(LiveMic& live)
    {
        live.goOnAir();
        return QTest::qWaitFor([&] { return live.onAir() || !live.starting(); }, 5000) && live.onAir();
    }

    // Records `source` while `play` starts the tone and `played` says when it has gone
    // through: first a second in which the readers learn the bursts (the microphone already
    // carries silence), then the tone, then half a second for it to come out.
    test::Samples recordTone(const char* source, const std::function<void()>& play,
                             const std::function<bool(const test::SourceRecorder&)>& played)
    {
        std::string error;
        test::SourceRecorder recorder(sound.connection(), source, &error);
        EXPECT_TRUE(recorder.started()) << error;
        EXPECT_TRUE(
            QTest::qWaitFor([&] { return recorder.frames() > int64_t(test::SourceRecorder::kRate); }, 5000));
        play();
        EXPECT_TRUE(played(recorder));
        const int64_t after = recorder.frames() + int64_t(test::SourceRecorder::kRate / 2);
        EXPECT_TRUE(QTest::qWaitFor([&] { return recorder.frames() > after; }, 5000));
        return recorder.finish();
    }
    test::Samples recordTone(const char* source, test::MicFeed& feed)
    {
        return recordTone(
            source, [&] { feed.play(sig::sine(kToneHz, kToneSeconds, test::MicFeed::kRate, kToneDB)); },
            [&](const test::SourceRecorder&) { return feed.waitUntilPlayed(); });
    }
    // The same tone on a deck of the station.
    test::Samples recordDeckTone(const char* source, PlayoutEngine& engine)
    {
        const QString tone = station.path("tone.wav");
        EXPECT_TRUE(test::writeWav(tone, {sig::sine(kToneHz, kToneSeconds, 48000, kToneDB)}, 48000, true));
        Track track;
        track.path = tone;
        track.duration = kToneSeconds;
        return recordTone(
            source, [&] { EXPECT_TRUE(engine.startTrack(track, Transition::cut())); },
            [&](const test::SourceRecorder& recorder) {
                const int64_t end =
                    recorder.frames() + int64_t((kToneSeconds + 0.5) * test::SourceRecorder::kRate);
                const bool through = QTest::qWaitFor([&] { return recorder.frames() > end; }, 10000);
                engine.stop(0);
                return through;
            });
    }

    // The tone's amplitude on air as the chain's gain makes it: the same tone rendered offline
    // through a LiveMic with the same settings, block by block.
    double predictedAmplitude(bool useFX)
    {
        test::TempStation offlineStation;
        PlayoutEngine offline(PlayoutEngine::Options::offline());
        test::TestMic mic;
        auto input = std::make_shared<FastMicInput>(mic.factory());
        LiveMic live(offline, fx, input);
        live.setUseFX(useFX);
        live.goOnAir();
        for (int i = 0; i < 20; ++i)
            QCoreApplication::processEvents();
        EXPECT_TRUE(live.onAir());
        test::Samples tone = sig::sine(kToneHz, kToneSeconds, 48000, kToneDB);
        test::Samples out;
        for (size_t at = 0; at + 256 <= tone.size(); at += 256) {
            input->pull(tone.data() + at, 256);
            const auto block = offline.renderOffline(256);
            out.insert(out.end(), block[0].begin(), block[0].end());
        }
        return test::ToneSpan::of(out, kToneHz, 48000).amplitude;
    }

    static void expectUnbroken(const test::Samples& recorded, double predicted)
    {
        const test::ToneSpan span = test::ToneSpan::of(recorded, kToneHz, test::SourceRecorder::kRate);
        ASSERT_GE(span.onset, 0) << "the tone never came out";
        EXPECT_GT(span.end - span.onset, int64_t(0.9 * kToneSeconds * test::SourceRecorder::kRate));
        EXPECT_LT(span.silentShare, kLargestSilentShare);
        EXPECT_NEAR(dB(span.amplitude / predicted), 0, kAmplitudeToleranceDB)
            << "amplitude " << span.amplitude << ", predicted " << predicted;
    }

    test::TempStation station;
    audio::SoundServer sound;
    VoiceFXStore fx;
};

const int kBuffers[] = {256, 1024, 2048, 4096};

} // namespace

TEST_F(LiveContinuityTest, TheMicrophoneReachesTheStationUnbrokenAtEveryOutputBuffer)
{
    test::MicFeed feed(station);
    for (const bool useFX : {false, true}) {
        const double predicted = predictedAmplitude(useFX);
        ASSERT_GT(predicted, 0.05);
        for (const int buffer : kBuffers) {
            SCOPED_TRACE(testing::Message()
                         << "output buffer " << buffer << ", voice FX " << (useFX ? "on" : "off"));
            auto engine = stationAt(buffer);
            engine->setOutputDevice("station", false);
            LiveMic live(*engine, fx, fastInput());
            live.setUseFX(useFX);
            ASSERT_TRUE(onAir(live)) << live.status().toStdString();
            expectUnbroken(recordTone("station.monitor", feed), predicted);
            live.goOffAir("Mic is off air.");
        }
    }
}

// The split set-up (air on a virtual sink, the presenter's headset on a real one): the
// headset's own graph plays the station programme from the engine and the voice from the
// microphone, both unbroken whatever the station output's buffer.
TEST_F(LiveContinuityTest, TheHeadsetHearsTheProgrammeAndTheVoiceUnbrokenInTheSplitSetUp)
{
    test::SplitSinks sinks;
    ASSERT_TRUE(sinks.loaded());
    test::MicFeed feed(station);
    const double toneAmplitude = std::pow(10.0, kToneDB / 20);
    for (const int buffer : kBuffers) {
        SCOPED_TRACE(testing::Message() << "station output buffer " << buffer);
        auto engine = stationAt(buffer);
        HeadphoneOut phones(*engine, audio::privatePulseOutputs(sound, {"Headphones", "music"}));
        LiveMic live(*engine, fx, fastInput());
        live.setUseFX(false);
        connectHeadphones(live, phones);
        engine->setOutputDevice("split", true);
        ASSERT_TRUE(QTest::qWaitFor([&] { return phones.mode().kind == HeadphoneOut::Mode::split; }, 5000));
        {
            SCOPED_TRACE("the programme");
            expectUnbroken(recordDeckTone("headset.monitor", *engine), toneAmplitude);
        }
        ASSERT_TRUE(onAir(live)) << live.status().toStdString();
        {
            SCOPED_TRACE("the voice");
            expectUnbroken(recordTone("headset.monitor", feed), toneAmplitude);
        }
        live.goOffAir("Mic is off air.");
    }
}

// The voice monitor's own graph on its own sink, with the voice sound as it is set.
TEST_F(LiveContinuityTest, TheVoiceMonitorPlaysTheVoiceUnbroken)
{
    test::MicFeed feed(station);
    const double predicted = predictedAmplitude(true);
    VoiceMonitor monitor(fx, fastInput(), audio::privatePulseOutputs(sound, {"Voice monitor", "production"}));
    monitor.setOutputID(audio::AudioDevices::outputDevice("phones"));
    monitor.start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return monitor.graph() || !monitor.isOn(); }, 5000));
    ASSERT_TRUE(monitor.graph()) << monitor.status().toStdString();
    expectUnbroken(recordTone("phones.monitor", feed), predicted);
    monitor.stop(QString());
}

// The cue (audition) player: a file played to the default sink on a graph and stream of its
// own, whole from its first sample to its last.
TEST_F(LiveContinuityTest, TheCuePlayerPlaysAFileUnbroken)
{
    const QString tone = station.path("cue.wav");
    ASSERT_TRUE(test::writeWav(tone, {sig::sine(kToneHz, kToneSeconds, 48000, kToneDB)}, 48000, true));
    const QByteArray monitor = (test::pactl({"get-default-sink"}) + ".monitor").toUtf8();
    PreviewPlayer cue(&sound);
    const test::Samples heard = recordTone(
        monitor.constData(), [&] { cue.play(tone); },
        [&](const test::SourceRecorder&) {
            return QTest::qWaitFor([&] { return cue.holdsPlayer() && !cue.isSounding(); }, 10000);
        });
    EXPECT_TRUE(cue.onSoundServer());
    expectUnbroken(heard, std::pow(10.0, kToneDB / 20));
}
