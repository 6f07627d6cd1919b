// The audition player on the test sound server, whose "station" and "phones" are null sinks
// (virtual, so never private). A remap sink "headset" over "phones" stands for real
// headphones while a test needs one.
#include "carts/CuePlayer.h"

#include "audio/device/SoundServer.h"
#include "playout/EngineFixture.h"

#include <QProcess>
#include <QSignalSpy>
#include <QTest>

namespace quorvane::test {
namespace {

QString pactl(const QStringList& args)
{
    QProcess p;
    p.start("pactl", args);
    p.waitForFinished(10000);
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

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
        if (!headsetModule.isEmpty())
            pactl({"unload-module", headsetModule});
        pactl({"set-default-sink", "station"});
    }

    void addHeadset()
    {
        headsetModule = pactl({"load-module", "module-remap-sink", "sink_name=headset", "master=phones",
                               "sink_properties=device.description=Headset"});
        ASSERT_FALSE(headsetModule.isEmpty());
        pactl({"set-default-sink", "headset"});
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

} // namespace
} // namespace quorvane::test
