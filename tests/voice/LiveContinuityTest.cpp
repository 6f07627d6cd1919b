// The live chain on the sound-server fixture, held to what a listener hears: a steady tone
// played into the capture source ("micfeed") must come out of each output as a steady tone,
// at every station output buffer. A reader that falls behind a burst of the output shows as
// silent runs inside the tone's span and as a lower coherent amplitude; a peak would not.
#include "audio/device/AudioDevices.h"
#include "audio/device/PrivateOutputs.h"
#include "audio/device/SoundServer.h"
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
#include "TestMic.h"

#include <QCoreApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>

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

    // Records `source` while the tone plays into the microphone: first a second in which
    // the readers learn the bursts (the microphone already carries silence), then the tone,
    // then half a second for it to come through.
    test::Samples recordTone(const char* source, test::MicFeed& feed)
    {
        std::string error;
        test::SourceRecorder recorder(sound.connection(), source, &error);
        EXPECT_TRUE(recorder.started()) << error;
        EXPECT_TRUE(
            QTest::qWaitFor([&] { return recorder.frames() > int64_t(test::SourceRecorder::kRate); }, 5000));
        feed.play(sig::sine(kToneHz, kToneSeconds, test::MicFeed::kRate, kToneDB));
        EXPECT_TRUE(feed.waitUntilPlayed());
        const int64_t after = recorder.frames() + int64_t(test::SourceRecorder::kRate / 2);
        EXPECT_TRUE(QTest::qWaitFor([&] { return recorder.frames() > after; }, 5000));
        return recorder.finish();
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
