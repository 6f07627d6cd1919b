// The audition player on the test sound server, whose "station" and "phones" are null sinks
// (virtual, so never private). A remap sink "headset" over "phones" stands for real
// headphones while a test needs one.
#include "carts/CuePlayer.h"

#include "audio/device/AudioDevices.h"
#include "audio/device/OfflineOutput.h"
#include "audio/device/SoundServer.h"
#include "playout/EngineFixture.h"
#include "support/SoundServerControl.h"
#include "voice/FastMicInput.h"
#include "voice/HeadphoneOut.h"
#include "voice/VoiceFXStore.h"
#include "voice/VoiceMonitor.h"

#include <QSignalSpy>
#include <QTest>

namespace quorvane::test {
namespace {

class Audition : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        player = std::make_unique<CuePlayer>(*engine, sound);
    }
    void TearDown() override
    {
        player.reset();
        for (const QString& module : std::as_const(moreModules))
            pactl({"unload-module", module});
        if (!headsetModule.isEmpty())
            pactl({"unload-module", headsetModule});
        pactl({"set-default-sink", "station"});
    }

    void addHeadset()
    {
        headsetModule = addRemap("headset", "Headset");
        ASSERT_FALSE(headsetModule.isEmpty());
        pactl({"set-default-sink", "headset"});
    }
    /// A remap sink over "phones" standing for a real device; its module, unloaded at the end.
    QString addRemap(const QString& name, const QString& description)
    {
        const QString module = pactl({"load-module", "module-remap-sink", "sink_name=" + name,
                                      "master=phones", "sink_properties=device.description=" + description});
        if (!module.isEmpty())
            moreModules << module;
        return module;
    }

    /// The sinks our playback streams are on, by name.
    static QStringList playingSinks()
    {
        QStringList sinks;
        const QString inputs = pactl({"list", "short", "sink-inputs"});
        const QString all = pactl({"list", "short", "sinks"});
        for (const QString& line : inputs.split('\n', Qt::SkipEmptyParts)) {
            const QString index = line.split('\t').value(1);
            for (const QString& sink : all.split('\n', Qt::SkipEmptyParts))
                if (sink.split('\t').value(0) == index)
                    sinks << sink.split('\t').value(1);
        }
        return sinks;
    }

    QString tone(const QString& name, double seconds)
    {
        const QString path = station.path(name + ".wav");
        const Samples s = signals::sine(440, seconds, kRate);
        EXPECT_TRUE(writeWav(path, {s, s}, kRate));
        return path;
    }

    audio::SoundServer sound;
    std::unique_ptr<CuePlayer> player;
    QString headsetModule;
    QStringList moreModules;
};

TEST_F(Audition, WithOnlyTheAirAndVirtualSinksNothingPlays)
{
    player->play(tone("Liner", 1));
    EXPECT_FALSE(player->playingPath());
    EXPECT_TRUE(player->status().startsWith("No private output: ")) << player->status().toStdString();
    EXPECT_TRUE(player->status().endsWith("or use a combined output of a virtual sink and your headphones."));
    EXPECT_TRUE(playingSinks().isEmpty());
}

TEST_F(Audition, PlaysOnlyOnThePrivateSink)
{
    addHeadset();
    engine->routeAir("station");
    ASSERT_EQ(engine->airDevice(), "station");
    const QString a = tone("A", 0.1);
    const QString b = tone("B", 5);
    player->play(station.path("missing.wav"));
    EXPECT_EQ(player->status().toStdString(), "Can't read that audio file.");

    player->toggle(b);
    ASSERT_TRUE(player->isPlaying(b)) << player->status().toStdString();
    EXPECT_EQ(player->status(), "Auditioning on Headset — not on air.");
    // (The remap sink's own stream to "phones" is listed too.)
    EXPECT_TRUE(playingSinks().contains("headset"));
    EXPECT_FALSE(playingSinks().contains("station"));
    player->toggle(b);
    EXPECT_FALSE(player->playingPath());
    EXPECT_FALSE(player->isPlaying(std::nullopt));

    // A short file replaced at once: its end does not stop the one that took over.
    player->play(a);
    player->toggle(b);
    EXPECT_TRUE(player->isPlaying(b));
    QTest::qWait(400);
    EXPECT_TRUE(player->isPlaying(b));

    // Played to its end: idle, with the message left standing.
    player->play(a);
    QSignalSpy ended(player.get(), &CuePlayer::playingPathChanged);
    EXPECT_TRUE(ended.wait(3000));
    EXPECT_FALSE(player->playingPath());
    EXPECT_TRUE(player->status().startsWith("Auditioning on "));
}

TEST_F(Audition, NeverPlaysOnTheStationsSink)
{
    addHeadset();
    // The station follows the default sink, which is now the headset.
    player->play(tone("Liner", 1));
    EXPECT_FALSE(player->playingPath()) << "the default is the air here";
    EXPECT_TRUE(player->status().startsWith("No private output: "));
}

TEST_F(Audition, PrefersTheSplitHeadphonesThenTheMonitorsOutputThenTheDefault)
{
    ASSERT_FALSE(addRemap("headset", "Headset").isEmpty());
    ASSERT_FALSE(addRemap("speakers", "Speakers").isEmpty());
    pactl({"set-default-sink", "speakers"});
    const auto id = [](const char* uid) { return audio::AudioDevices::outputDevice(uid); };
    ASSERT_TRUE(id("headset") && id("speakers") && id("phones"));

    // The station plays to a combine of the null sink "phones" (the air) and the headset, as
    // the headphones recognise it; their own graph renders offline here.
    HeadphoneOut::Devices devices{
        [&] {
            std::vector<audio::SinkInfo> sinks = audio::SinkList::server();
            sinks.push_back({4000000, "Split", 2, false, {*id("phones"), *id("headset")}, "split"});
            return sinks;
        },
        [] { return audio::AudioDevices::defaultOutputDevice(); }};
    HeadphoneOut headphones(
        *engine,
        [](audio::Graph& g, const std::string&, std::string*) {
            return std::unique_ptr<audio::Output>(std::make_unique<audio::OfflineOutput>(g));
        },
        devices);
    VoiceFXStore fx;
    VoiceMonitor monitor(fx,
                         std::make_shared<FastMicInput>(FastMicInput::pulseDevices(
                             [this]() -> audio::PulseContext& { return sound.connection(); })),
                         audio::PrivateOutputFactory());
    player = std::make_unique<CuePlayer>(*engine, sound, &headphones, &monitor);
    const QString file = tone("Bed", 5);

    struct Case {
        const char* station;
        const char* monitorOutput;
        const char* heard;
    };
    // The station's device ("" the default sink: then the headphones are not split) and the
    // monitor's chosen output ("" follows the default).
    for (const Case& c : {Case{"split", "speakers", "Headset"}, Case{"", "headset", "Headset"},
                          Case{"station", "", "Speakers"}}) {
        SCOPED_TRACE(std::string(c.station) + " / " + c.monitorOutput);
        headphones.configure(c.station);
        ASSERT_EQ(headphones.mode().kind == HeadphoneOut::Mode::split, QLatin1String(c.station) == "split");
        monitor.setOutputID(*c.monitorOutput ? id(c.monitorOutput) : std::nullopt);
        player->play(file);
        ASSERT_TRUE(player->isPlaying(file)) << player->status().toStdString();
        EXPECT_EQ(player->status(), QStringLiteral("Auditioning on %1 — not on air.").arg(c.heard));
        EXPECT_TRUE(playingSinks().contains(QString::fromLatin1(c.heard).toLower()));
        player->stop();
    }
    player.reset();
}

} // namespace
} // namespace quorvane::test
