// The engine on the test suite's own sound server (the "pulse" fixture): each test plays to
// null sinks of its own, so tests of other folders on the same server hear nothing of it, and
// records what the engine played from their monitors.
#include "core/Clock.h"
#include "playout/PlayoutEngine.h"
#include "core/StationDefaults.h"
#include "support/TempStation.h"
#include "support/TestSignals.h"
#include "core/UserDefaults.h"
#include "audio/device/PulseContext.h"
#include "audio/device/PulseInput.h"
#include "audio/device/SoundServer.h"
#include "support/SoundServerControl.h"

#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using namespace quorvane;
namespace signals = quorvane::test::signals;

namespace {
constexpr int kRate = 48000;

Track toneTrack(test::TempStation& station, const QString& name, double frequency, double seconds)
{
    Track t;
    t.path = station.path(name + ".wav");
    const test::Samples tone = signals::sine(frequency, seconds, kRate, -12);
    EXPECT_TRUE(test::writeWav(t.path, {tone, tone}, kRate));
    t.title = name;
    t.duration = seconds;
    return t;
}

/// Level of one frequency in a stretch of samples (Goertzel), as a linear amplitude.
double toneLevel(const std::vector<float>& s, size_t from, size_t n, double frequency)
{
    const double w = 2 * std::numbers::pi * frequency / kRate;
    double s1 = 0, s2 = 0;
    for (size_t i = from; i < from + n && i < s.size(); ++i) {
        const double v = s[i] + 2 * std::cos(w) * s1 - s2;
        s2 = s1;
        s1 = v;
    }
    const double power = s1 * s1 + s2 * s2 - 2 * std::cos(w) * s1 * s2;
    return 2 * std::sqrt(std::max(0.0, power)) / double(n);
}

/// A null sink of the test's own, gone again at the end of the test.
class OwnSink {
public:
    explicit OwnSink(const QString& name) : m_name(name)
    {
        m_module = test::pactl({"load-module", "module-null-sink", "sink_name=" + name, "rate=48000"});
        EXPECT_FALSE(m_module.isEmpty()) << "could not load a null sink";
    }
    ~OwnSink() { test::pactl({"unload-module", m_module}); }
    std::string name() const { return m_name.toStdString(); }

private:
    QString m_name;
    QString m_module;
};

/// Records the left channel of a sink's monitor.
class MonitorRecorder {
public:
    MonitorRecorder(audio::PulseContext& context, const std::string& sink)
        : m_ring(std::make_shared<audio::SampleRing>(2, 1 << 20)),
          m_input(context, sink + ".monitor", kRate, 2)
    {
        m_input.addRing(m_ring);
        std::string error;
        EXPECT_TRUE(m_input.start(&error)) << error;
    }
    /// Collects `seconds` of sound from the first sound on (a stream just opened or moved
    /// reaches the sink when the server has set it up, not at once) while the event loop
    /// runs. The sink's dropouts on a loaded machine are left out: what is judged is what
    /// the engine played, not how promptly the machine let it through.
    std::vector<float> collect(double seconds)
    {
        test::SoundOnly sound;
        std::vector<float> frames(2 * 1024);
        const size_t want = size_t(seconds * kRate);
        bool heard = false;
        (void)QTest::qWaitFor(
            [&] {
                int64_t n;
                while ((n = m_ring->read(frames.data(), 1024)) > 0)
                    for (int64_t i = 0; i < n; ++i) {
                        const float v = frames[size_t(2 * i)];
                        heard = heard || std::abs(v) > 0.01f;
                        if (heard)
                            sound.push(v);
                    }
                return sound.kept().size() >= want;
            },
            int(seconds * 1000) + 5000);
        return sound.kept();
    }

private:
    std::shared_ptr<audio::SampleRing> m_ring;
    audio::PulseInput m_input;
};
} // namespace

TEST(EngineDeviceTest, CrossfadeReachesTheStationSinkWithBothTonesOverlapping)
{
    test::TempStation station;
    registerStationDefaults(UserDefaults::standard());
    audio::PulseContext context;
    ASSERT_TRUE(context.isConnected()) << context.status().toStdString();
    OwnSink air("engine_air");
    UserDefaults::standard().setValue("stationOutputUID", QString("engine_air"));
    PlayoutEngine engine;
    EXPECT_EQ(engine.outputDevice(), "engine_air") << "the saved station output is restored";
    MonitorRecorder recorder(context, air.name());

    ASSERT_TRUE(engine.startTrack(toneTrack(station, "low", 440, 20), Transition::cut()));
    std::vector<float> recorded = recorder.collect(1.0);
    ASSERT_TRUE(engine.startTrack(toneTrack(station, "high", 1000, 20), Transition::crossfade(2)));
    const std::vector<float> more = recorder.collect(3.5);
    recorded.insert(recorded.end(), more.begin(), more.end());
    ASSERT_GT(recorded.size(), size_t(4 * kRate));

    // Windows of 0.1 s: the first tone alone, then both at once, then the second alone.
    const size_t window = kRate / 10;
    bool lowAlone = false, both = false, highAlone = false;
    for (size_t from = 0; from + window <= recorded.size(); from += window) {
        const double low = toneLevel(recorded, from, window, 440);
        const double high = toneLevel(recorded, from, window, 1000);
        const bool lowOn = low > 0.05, highOn = high > 0.05;
        lowAlone = lowAlone || (lowOn && high < 0.01 && !both);
        both = both || (lowOn && highOn && lowAlone);
        highAlone = highAlone || (highOn && low < 0.01 && both);
    }
    EXPECT_TRUE(lowAlone);
    EXPECT_TRUE(both) << "the two tones overlap during the fade";
    EXPECT_TRUE(highAlone);
    engine.stop(0);
}

TEST(EngineDeviceTest, ARefusedDeviceKeepsTheSongOnTheSinkItHas)
{
    test::TempStation station;
    registerStationDefaults(UserDefaults::standard());
    audio::PulseContext context;
    ASSERT_TRUE(context.isConnected());
    OwnSink air("engine_first"), other("engine_second");
    UserDefaults::standard().setValue("stationOutputUID", QString("engine_gone"));
    PlayoutEngine engine;
    EXPECT_NE(engine.outputDevice(), "engine_gone") << "a saved device that is gone is not published";
    engine.setOutputDevice("engine_first", true);
    ASSERT_TRUE(engine.startTrack(toneTrack(station, "song", 440, 30), Transition::cut()));
    MonitorRecorder onStation(context, air.name());

    engine.setOutputDevice("no_such_sink", true);
    EXPECT_TRUE(engine.status().startsWith("The audio system refused that output device (error "))
        << engine.status().toStdString();
    EXPECT_TRUE(engine.status().endsWith(").")) << engine.status().toStdString();
    EXPECT_EQ(engine.outputDevice(), "no_such_sink") << "the choice is published all the same";
    EXPECT_TRUE(engine.isPlaying());
    const auto kept = onStation.collect(0.5);
    EXPECT_GT(toneLevel(kept, kept.size() / 2, kRate / 10, 440), 0.1);

    MonitorRecorder onPhones(context, other.name());
    engine.setOutputDevice("engine_second", true);
    EXPECT_EQ(engine.outputDevice(), "engine_second");
    EXPECT_EQ(UserDefaults::standard().stringValue("stationOutputUID"), QString("engine_second"));
    const auto moved = onPhones.collect(0.5);
    EXPECT_GT(toneLevel(moved, moved.size() / 2, kRate / 10, 440), 0.1)
        << "the song continues on the new sink";
    engine.stop(0);
}

TEST(EngineDeviceTest, WithNoSoundServerTheStatusSaysSoWhileItHoldsThroughEveryTrackStart)
{
    test::TempStation station;
    registerStationDefaults(UserDefaults::standard());
    const QByteArray server = qgetenv("PULSE_SERVER");
    qputenv("PULSE_SERVER", "unix:/nonexistent/quorvane-no-server");
    auto restore = qScopeGuard([&server] { qputenv("PULSE_SERVER", server); });
    audio::SoundServer sound;
    PlayoutEngine::Options options;
    options.soundServer = &sound;
    options.startTimer = false;
    PlayoutEngine engine(std::move(options));
    EXPECT_EQ(engine.outputNote(), "");

    QSignalSpy noted(&engine, &PlayoutEngine::outputNoteChanged);
    ASSERT_TRUE(engine.startTrack(toneTrack(station, "first", 440, 30), Transition::cut()));
    const QString note = "No sound server is running — the station plays on the null output.";
    EXPECT_EQ(engine.outputNote(), note);
    EXPECT_EQ(noted.count(), 1);
    EXPECT_EQ(engine.status(), note) << "the track's start cleared what still holds";
    ASSERT_TRUE(engine.startTrack(toneTrack(station, "second", 660, 30), Transition::cut()));
    EXPECT_EQ(engine.status(), note) << "the next track's start cleared it";
    engine.setStatus(QStringLiteral("Skipped “gone” — file missing or unreadable"));
    ASSERT_TRUE(engine.startTrack(toneTrack(station, "third", 550, 30), Transition::cut()));
    EXPECT_EQ(engine.status(), note) << "news passes; the fact comes back";

    // The server comes back and the operator picks a device: the station plays there, and
    // the note goes from the output and the status line alike.
    restore.dismiss();
    qputenv("PULSE_SERVER", server);
    OwnSink air("engine_back");
    audio::PulseContext context;
    ASSERT_TRUE(context.isConnected());
    MonitorRecorder onAir(context, air.name());
    engine.setOutputDevice("engine_back", true);
    EXPECT_EQ(engine.outputNote(), "");
    EXPECT_EQ(noted.count(), 2);
    EXPECT_NE(engine.status(), note);
    const auto heard = onAir.collect(0.5);
    EXPECT_GT(toneLevel(heard, heard.size() / 2, kRate / 10, 550), 0.1) << "the song went on on the device";
    engine.stop(0);
}
