// The preview box on the test sound server, whose default sink is the null sink "station".
#include "carts/PreviewPlayer.h"

#include "audio/device/AudioDevices.h"
#include "audio/device/PulseContext.h"
#include "audio/device/PulseInput.h"
#include "audio/device/SoundServer.h"
#include "audio/rt/SampleRing.h"
#include "playout/EngineFixture.h"

#include <QTest>

#include <cmath>

namespace quorvane::test {
namespace {

class Preview : public EngineTest {
protected:
    // Writes the same sine into both channels at the engine's rate and returns the path, so one
    // call gives a playable file in the test's own station folder.
    QString tone(const QString& name, double seconds)
    {
        const QString path = station.path(name + ".wav");
        const Samples s = signals::sine(440, seconds, kRate);
        EXPECT_TRUE(writeWav(path, {s, s}, kRate));
        return path;
    }
};

TEST_F(Preview, HoldsOnePlayerAndEmptiesOnAnUnreadableFile)
{
    PreviewPlayer box; // no server: the null output
    const QString a = tone("A", 5);
    box.play(a);
    ASSERT_TRUE(box.holdsPlayer());
    EXPECT_TRUE(box.isSounding());
    // An empty optional means nothing new to play and leaves the running player alone, unlike a
    // file that can't be read.
    box.play(std::nullopt);
    EXPECT_EQ(box.path(), a) << "no file: the preview goes on";
    QFile bad(station.path("bad.wav"));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("not audio at all");
    bad.close();
    // The text can't be decoded as audio, so play() gives up the player still running for A and
    // holds none afterwards.
    box.play(bad.fileName());
    EXPECT_FALSE(box.holdsPlayer());
    EXPECT_FALSE(box.isSounding());
    box.play(a);
    box.stop();
    EXPECT_FALSE(box.holdsPlayer());
}

TEST_F(Preview, PlaysTheWholeFileOnTheDefaultSinkAndNotInTheStation)
{
    audio::SoundServer sound;
    audio::PulseContext& context = sound.connection();
    ASSERT_TRUE(context.isConnected()) << context.status().toStdString();
    auto ring = std::make_shared<audio::SampleRing>(2, 1 << 20);
    audio::PulseInput monitor(context, "station.monitor", kRate, 2);
    // The ring is attached and the monitor started before the preview plays, so the recording
    // already runs when the tone begins.
    monitor.addRing(ring);
    std::string error;
    ASSERT_TRUE(monitor.start(&error)) << error;

    PreviewPlayer box(&sound);
    box.play(tone("Tone", 3));
    ASSERT_TRUE(box.holdsPlayer());
    EXPECT_TRUE(box.onSoundServer());

    float peak = 0;
    std::vector<float> frames(2 * 1024);
    // qWaitFor keeps the event loop turning between polls, and the peak is kept across them, so
    // one loud block within five seconds is enough.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            int64_t n;
            // read() counts frames, not samples: 1024 stereo frames fill the 2048 floats, and n
            // frames are scanned as 2 * n values.
            while ((n = ring->read(frames.data(), 1024)) > 0)
                for (int64_t i = 0; i < 2 * n; ++i)
                    peak = std::max(peak, std::abs(frames[size_t(i)]));
            return peak > 0.3f;
        },
        5000))
        << "peak " << peak;

    // The station's own graph heard nothing of it.
    const auto rendered = run(10);
    double energy = 0;
    for (const auto& channel : rendered)
        for (float s : channel)
            energy += double(s) * s;
    // Squares can't cancel each other out, so an exact zero means that each rendered sample was
    // zero.
    EXPECT_EQ(energy, 0);
    box.stop();
}

} // namespace
} // namespace quorvane::test
