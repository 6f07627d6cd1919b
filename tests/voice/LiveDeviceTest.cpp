// The live side on the sound-server fixture: the microphone is the "micfeed" sink's monitor,
// the station plays to "station", and a test adds a real-looking headset ("headset", a remap
// of "phones": both fixture sinks are null sinks, which count as virtual) and a combined
// output "split" of "station" and "headset".
#include "audio/device/AudioDevices.h"
#include "audio/device/PrivateOutputs.h"
#include "audio/device/PulseContext.h"
#include "audio/device/PulseInput.h"
#include "audio/device/SoundServer.h"
#include "core/Clock.h"
#include "core/StationDefaults.h"
#include "core/UserDefaults.h"
#include "playout/PlayoutEngine.h"
#include "voice/FastMicInput.h"
#include "voice/HeadphoneOut.h"
#include "voice/LiveMic.h"
#include "voice/MicCapture.h"
#include "voice/VoiceFXStore.h"
#include "voice/VoiceMonitor.h"

#include "support/TempStation.h"
#include "support/TestSignals.h"
#include "MicFeed.h"
#include "SplitSinks.h"
#include "support/SoundServerControl.h"

#include <QRegularExpression>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>

using namespace quorvane;
namespace sig = test::signals;

namespace {

using test::pactl;

// Counts the recording streams on the whole server, whoever owns them, so the tests compare with a
// count taken beforehand instead of with zero. pactl prints one line per stream; skipping empty
// parts drops the piece after the last newline, so no streams gives 0.
int recordStreams()
{
    return int(pactl({"list", "short", "source-outputs"}).split('\n', Qt::SkipEmptyParts).size());
}

// The peak heard on a source (a sink's monitor) since the last take().
class Listener {
public:
    Listener(audio::PulseContext& context, const char* source) : m_input(context, source, 48000, 1)
    {
        m_input.setBlockHandler([this](float* s, int64_t n) {
            float peak = 0;
            for (int64_t i = 0; i < n; ++i)
                peak = std::max(peak, std::abs(s[i]));
            float seen = m_peak.load();
            // Raises m_peak only if this block was louder. A failed exchange reloads seen, so with
            // a peak of 0.3 and a stored 0.2 that take() clears meanwhile, the loop compares again
            // with 0 and still stores 0.3.
            while (peak > seen && !m_peak.compare_exchange_weak(seen, peak)) {
            }
        });
        std::string error;
        // A constructor can't use ASSERT, which returns from the function, so a failed start is
        // noted here and the test runs on.
        EXPECT_TRUE(m_input.start(&error)) << error;
    }
    // Reads and clears in one step, so a block that arrives between the two can't be lost.
    float take() { return m_peak.exchange(0); }
    // Waits until the source carries more than `level`.
    bool hears(float level, int ms = 8000)
    {
        // Forgets what was heard earlier, or sound from a previous step could satisfy this wait.
        take();
        return QTest::qWaitFor([&] { return take() > level; }, ms);
    }

private:
    audio::PulseInput m_input;
    std::atomic<float> m_peak{0};
};

// Runs a real engine on the server connection. The engine is given a pointer to sound, so sound is
// declared before it and outlives it.
class LiveDeviceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        registerStationDefaults(UserDefaults::standard());
        PlayoutEngine::Options options;
        options.soundServer = &sound;
        options.startTimer = false;
        engine = std::make_unique<PlayoutEngine>(std::move(options));
        // A fatal failure in SetUp keeps the test body from running, so without a server a test
        // ends here with the connection's status.
        ASSERT_TRUE(sound.connection().isConnected()) << sound.connection().status().toStdString();
    }
    audio::PulseContext& server() { return sound.connection(); }
    // Hands out a function that looks the connection up on each call rather than a fixed
    // reference. It captures the fixture, so whatever holds it must not outlive the test.
    std::function<audio::PulseContext&()> connection()
    {
        return [this]() -> audio::PulseContext& { return sound.connection(); };
    }
    std::shared_ptr<FastMicInput> fastInput()
    {
        return std::make_shared<FastMicInput>(FastMicInput::pulseDevices(connection()));
    }

    test::TempStation station;
    audio::SoundServer sound;
    std::unique_ptr<PlayoutEngine> engine;
    VoiceFXStore fx;
};

} // namespace

TEST_F(LiveDeviceTest, BothInputPathsHearTheMicrophoneAndCloseWhenStopped)
{
    test::MicFeed feed(station);
    const int before = recordStreams();
    FastMicInput fast(FastMicInput::pulseDevices(connection()));
    MicCapture capture(MicCapture::pulseDevices(connection()));
    for (MicInput* input : {static_cast<MicInput*>(&fast), static_cast<MicInput*>(&capture)}) {
        std::string error;
        ASSERT_TRUE(input->prepare(48000, &error)) << error;
        EXPECT_EQ(recordStreams(), before) << "nothing records before start()";
        ASSERT_TRUE(input->start(&error)) << error;
        feed.play(sig::sine(440, 1.5, test::MicFeed::kRate, -6));
        input->takePeak();
        // A -6 dBFS sine peaks at about 0.5, so 0.2 is well above the feed's zeros yet leaves room
        // for loss on the way.
        EXPECT_TRUE(QTest::qWaitFor([&] { return input->takePeak() > 0.2f; }, 8000));
        // The feed has one player process, which can't start again while it runs, so the second
        // input's tone has to wait for the first to end.
        ASSERT_TRUE(feed.waitUntilPlayed());
        input->stop();
        EXPECT_EQ(recordStreams(), before);
    }
}

TEST_F(LiveDeviceTest, OnAirTheVoiceReachesTheStationAndOffAirTheInputCloses)
{
    test::MicFeed feed(station);
    Listener air(server(), "station.monitor");
    // Counted after the listener has started, because its own recording stream stays open through
    // the test.
    const int before = recordStreams();
    engine->setOutputDevice("station", false);
    LiveMic live(*engine, fx, fastInput());
    live.setUseFX(false);
    live.goOnAir();
    // Ends on success or on a failed start, so a failure shows at once with its status below
    // rather than after five seconds.
    ASSERT_TRUE(QTest::qWaitFor([&] { return live.onAir() || !live.starting(); }, 5000));
    ASSERT_TRUE(live.onAir()) << live.status().toStdString();
    EXPECT_TRUE(live.lowLatency());
    feed.play(sig::sine(440, 2.0, test::MicFeed::kRate, -6));
    EXPECT_TRUE(air.hears(0.1f));
    ASSERT_TRUE(feed.waitUntilPlayed());
    live.goOffAir("Mic is off air.");
    EXPECT_TRUE(QTest::qWaitFor([&] { return recordStreams() == before; }, 3000));
}

TEST_F(LiveDeviceTest, ASplitOutputSendsTheAirToTheStationAndTheStationAndVoiceToTheHeadset)
{
    test::SplitSinks sinks;
    ASSERT_TRUE(sinks.loaded());
    test::MicFeed feed(station);
    Listener headset(server(), "headset.monitor");
    HeadphoneOut phones(*engine, audio::privatePulseOutputs(sound, audio::StreamIdentity::headphones()));
    auto fast = fastInput();
    LiveMic live(*engine, fx, fast);
    live.setUseFX(false);
    connectHeadphones(live, phones);

    engine->setOutputDevice("split", true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return phones.mode().kind == HeadphoneOut::Mode::split; }, 5000));
    EXPECT_EQ(phones.mode().name, "Headset");
    EXPECT_EQ(engine->airDevice(), "station");
    EXPECT_EQ(phones.status(), "Monitor: Headset");

    // The station's programme: a tone on a deck.
    const QString tone = station.path("tone.wav");
    ASSERT_TRUE(test::writeWav(tone, {sig::sine(220, 6.0, 48000, -6)}, 48000, true));
    Track track;
    track.path = tone;
    track.duration = 6;
    ASSERT_TRUE(engine->startTrack(track, Transition::cut()));
    EXPECT_TRUE(headset.hears(0.1f)) << "the programme plays in the headset";
    // The programme stops first, so that what the headset plays next is the voice.
    engine->stop(0);

    live.goOnAir();
    ASSERT_TRUE(QTest::qWaitFor([&] { return live.onAir() || !live.starting(); }, 5000));
    ASSERT_TRUE(live.onAir()) << live.status().toStdString();
    ASSERT_TRUE(phones.voiceNode());
    feed.play(sig::sine(440, 2.0, test::MicFeed::kRate, -6));
    EXPECT_TRUE(headset.hears(0.1f)) << "the voice plays in the headset";
    ASSERT_TRUE(feed.waitUntilPlayed());
    live.goOffAir("Mic is off air.");

    // The headset unplugged, once the start's grace has passed: the set-up is recognised afresh.
    {
        // Puts the program's time 0.1 s past the grace, which spares the test the real wait.
        SimulatedClock later(now() + HeadphoneOut::kRestartGraceSeconds + 0.1);
        sinks.unloadHeadset();
        EXPECT_TRUE(QTest::qWaitFor([&] { return phones.mode().kind != HeadphoneOut::Mode::split; }, 5000))
            << phones.status().toStdString();
        EXPECT_EQ(phones.graph(), nullptr);
    }
}

TEST_F(LiveDeviceTest, TheVoiceMonitorPlaysOnlyOnItsOwnSink)
{
    test::MicFeed feed(station);
    Listener phonesSink(server(), "phones.monitor");
    VoiceMonitor monitor(fx, fastInput(),
                         audio::privatePulseOutputs(sound, audio::StreamIdentity::voiceMonitor()));
    const auto phones = audio::AudioDevices::outputDevice("phones");
    ASSERT_TRUE(phones);
    monitor.setOutputID(phones);
    EXPECT_EQ(settings::monitorOutputUID.read(), "phones");
    monitor.start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return monitor.graph() || !monitor.isOn(); }, 5000));
    ASSERT_TRUE(monitor.graph()) << monitor.status().toStdString();
    feed.play(sig::sine(440, 2.0, test::MicFeed::kRate, -6));
    EXPECT_TRUE(phonesSink.hears(0.05f));
    // Its one stream plays on that sink and nowhere else.
    const QString inputs = pactl({"list", "sink-inputs"});
    const qsizetype at = inputs.indexOf("Voice monitor");
    ASSERT_GE(at, 0) << inputs.toStdString();
    // The listing has a block per stream, headed "Sink Input #". From the stream's name the search
    // goes back to its heading, then forward to the first "Sink: N", which is thus that stream's
    // own. The heading itself can't match, as it has no colon right after "Sink".
    const qsizetype block = inputs.lastIndexOf("Sink Input #", at);
    const auto sink = QRegularExpression(R"(Sink: (\d+))").match(inputs, block);
    ASSERT_TRUE(sink.hasMatch());
    // Device ids are the server's index plus one: a stream on sink 4 must belong to id 5.
    EXPECT_EQ(sink.captured(1).toUInt() + 1, *phones) << "the stream's sink, by index";
    ASSERT_TRUE(feed.waitUntilPlayed());
    monitor.stop(QString());
    EXPECT_EQ(monitor.graph(), nullptr);
}
