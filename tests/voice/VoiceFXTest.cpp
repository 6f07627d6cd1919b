/*
 * Checks the offline path of a recorded take, both step by step and as a whole. The single steps
 * (render, noise reduction, normalising, edge fades) work on samples in memory, while process()
 * reads a file, mixes it to mono and writes an AAC result next to it. Results are judged by
 * length, level and chosen samples, with some slack once a file has been through the lossy
 * encoder. The last test covers the rules for replacing an existing result.
 */
#include "audio/file/AudioFiles.h"
#include "voice/TakeFiles.h"
#include "voice/VoiceFX.h"

#include "support/TempStation.h"
#include "support/TestSignals.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <cmath>

using namespace quorvane;
using test::Samples;
namespace sig = test::signals;

namespace {

constexpr int kRate = 44100;

// Noise of a fixed pattern at about -50 dBFS, so every run sees the same floor.
Samples noise(double seconds, float amplitude = 0.005f)
{
    Samples s(size_t(seconds * kRate));
    uint32_t state = 12345;
    for (float& v : s) {
        // The unsigned state wraps around at 32 bits, which is what keeps the sequence going. Its
        // upper 24 bits fit a float exactly and are scaled to -1..1; even noise with a peak of
        // 0.005 has an RMS of about 0.0029, or -51 dB.
        state = state * 1664525u + 1013904223u;
        v = amplitude * (float(state >> 8) / float(1 << 24) * 2 - 1);
    }
    return s;
}

Samples readBack(const QString& path, int* channels = nullptr)
{
    // Returns the first channel only; the channel count goes out through the pointer, and a file
    // without channels gives an empty result.
    const auto read = audio::AudioFiles::read(path.toStdString(), 0, 0, kRate);
    if (channels)
        *channels = int(read.size());
    return read.empty() ? Samples{} : read[0];
}

} // namespace

TEST(VoiceFXRender, ResultIsAsLongAsTheTakeAndItsTail)
{
    const Samples take = sig::sine(500, 1.0, kRate, -12);
    VoiceFXSettings eqOnly;
    eqOnly.compression = 0;
    eqOnly.voiceBoostDB = 0;
    EXPECT_EQ(VoiceFX::render(take, kRate, eqOnly).size(), take.size()) << "no tail without delay and reverb";

    VoiceFXSettings cathedral;
    cathedral.reverbOn = true;
    cathedral.reverbMix = 0.5f;
    cathedral.reverbRoom = VoiceFXSettings::ReverbRoom::cathedral;
    const Samples wet = VoiceFX::render(take, kRate, cathedral);
    // 44100 samples of voice plus 4 × 44100 of tail make 220500.
    ASSERT_EQ(wet.size(), take.size() + size_t(4 * kRate)) << "4 s longer in the cathedral";
    EXPECT_GT(sig::rmsDB(wet, take.size() + kRate / 10, take.size() + kRate / 2), -60)
        << "the room rings on after the voice";
}

TEST(VoiceFXProcess, SwitchesDecideWhatIsDoneToTheTake)
{
    test::TempStation station;
    // A stereo take: the left twice as loud as the right, so its mono mix peaks at 0.3.
    const QString take = station.path(".local/share/Quorvane/Recordings/Voice 12.wav");
    const Samples left = sig::sine(440, 1.0, kRate, 20 * std::log10(0.4));
    const Samples right = sig::sine(440, 1.0, kRate, 20 * std::log10(0.2));
    ASSERT_TRUE(test::writeWav(take, {left, right}, kRate, true));

    struct Case {
        const char* name;
        bool enabled, normalize;
        float peak;
    };
    // The mono peak of 0.3 needs a gain of about 2.97 to reach 0.89, well below the limit of 8
    // that the normalising test uses.
    const Case cases[] = {{"both off: the mono mix", false, false, 0.3f},
                          {"disabled, normalised", false, true, 0.89f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VoiceFXSettings s;
        s.enabled = c.enabled;
        s.normalize = c.normalize;
        // If the reverb ran in spite of the main switch, its tail would break the length check
        // below.
        s.reverbOn = true; // switched off with the rest
        const QString out = VoiceFX::process(take, s);
        // Both cases write to the same path, so the second also replaces the first one's result.
        EXPECT_EQ(out, station.path(".local/share/Quorvane/Recordings/Voice 12 FX.m4a"));
        int channels = 0;
        const Samples processed = readBack(out, &channels);
        EXPECT_EQ(channels, 1);
        EXPECT_NEAR(double(processed.size()), double(left.size()), 64) << "no tail";
        // Measured from 0.1 to 0.9 s, clear of the fades at both ends.
        EXPECT_NEAR(sig::peakDB(processed, kRate / 10, kRate * 9 / 10), 20 * std::log10(c.peak), 0.4);
        // After 40 of the 441 fade samples the gain is only about 0.09, or -21 dB, so the first
        // samples stay well below the 12 dB margin.
        EXPECT_LT(sig::peakDB(processed, 0, 40), 20 * std::log10(c.peak) - 12) << "faded in";
    }
}

TEST(VoiceFXProcess, NoiseReductionClosesTheQuietStretchesOnly)
{
    // Two spoken phrases over a noise floor, with a long quiet stretch between them.
    test::TempStation station;
    const QString wav = station.path("speech.wav");
    ASSERT_TRUE(test::speak("Good morning, this is the breakfast show.", wav));
    const Samples speech = audio::AudioFiles::read(wav.toStdString(), 0, 0, kRate).at(0);
    const double speechSeconds = double(speech.size()) / kRate;
    // With a phrase of S seconds, the first runs from 0.5 to S + 0.5 and the second from S + 2.5
    // to 2S + 2.5. That leaves 2 s of bare noise between them and half a second at the end.
    Samples take = noise(speechSeconds * 2 + 3.0);
    const size_t secondAt = size_t((speechSeconds + 2.5) * kRate);
    for (size_t i = 0; i < speech.size(); ++i) {
        take[size_t(0.5 * kRate) + i] += 0.5f * speech[i];
        take[secondAt + i] += 0.5f * speech[i];
    }
    const Samples original = take;

    Samples untouched = take;
    VoiceFX::reduceNoise(untouched, kRate, 0.01f);
    EXPECT_EQ(untouched, original) << "an amount of 0.01 leaves the take alone";

    VoiceFX::reduceNoise(take, kRate, 1.0f);
    // The middle of the gap, well past the 140 ms hold and the 120 ms close.
    const size_t gapFrom = size_t((speechSeconds + 1.4) * kRate),
                 gapTo = size_t((speechSeconds + 2.3) * kRate);
    // At full amount the closed gate lowers the noise by 24 dB. The window starts 0.9 s after the
    // first phrase and ends 0.2 s before the second.
    EXPECT_NEAR(sig::rmsDB(take, gapFrom, gapTo) - sig::rmsDB(original, gapFrom, gapTo), -24.0, 0.5);
    const size_t speechFrom = size_t(0.5 * kRate), speechTo = speechFrom + speech.size();
    EXPECT_NEAR(sig::rmsDB(take, speechFrom, speechTo), sig::rmsDB(original, speechFrom, speechTo), 0.5)
        << "the speech keeps its level";
}

TEST(VoiceFXProcess, NormaliseRaisesToTheCeilingWithinItsLimit)
{
    struct Case {
        float peak, gain;
    };
    // The gain is 0.89 / peak, at most 8: a peak of 0.5 gets 1.78, and 0.01 would need 89 but gets
    // 8. A peak of 2.0 is turned down to fit, and near silence at 0.00005 is left as it is.
    const Case cases[] = {{0.00005f, 1}, {0.5f, 1.78f}, {0.01f, 8}, {2.0f, 0.445f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.peak);
        Samples s = {0, c.peak, -c.peak / 2};
        VoiceFX::normalize(s, 0.89f, 8);
        EXPECT_NEAR(s[1] / c.peak, c.gain, 1e-4);
    }
}

TEST(VoiceFXProcess, EdgeFadesSpanTenMillisecondsAndSkipTinyTakes)
{
    Samples three = {1, 1, 1};
    VoiceFX::fadeEdges(three, kRate, 0.01);
    EXPECT_EQ(three, (Samples{1, 1, 1}));

    Samples s(2000, 1.0f);
    VoiceFX::fadeEdges(s, kRate, 0.01);
    EXPECT_EQ(s.front(), 0);
    EXPECT_EQ(s.back(), 0);
    // 10 ms are 441 samples and the ramp is linear, so sample i has the gain i / 441 and sample
    // 441 is the first at full level. The end mirrors this: 2000 - 442 = 1558 is the last full
    // sample.
    EXPECT_FLOAT_EQ(s[220], 220.0f / 441);
    EXPECT_EQ(s[441], 1);
    EXPECT_EQ(s[2000 - 442], 1);
}

TEST(VoiceFXProcess, AnUnreadableTakeSaysSo)
{
    test::TempStation station;
    // Caught by hand because both the error code and the text are checked; an exception of another
    // type leaves the test and fails it.
    try {
        VoiceFX::process(station.path("missing.m4a"), VoiceFXSettings{});
        FAIL() << "no error";
    } catch (const VoiceFX::Failure& failure) {
        EXPECT_EQ(failure.error(), VoiceFX::FXError::unreadable);
        EXPECT_STREQ(failure.what(), "Couldn't read the recording.");
    }
}

TEST(TakeFiles, AResultIsReplacedWholeOnlyInsideTheStationFolder)
{
    test::TempStation station;
    const QString inside = station.appFolder() + "/Recordings/Recording FX.m4a";
    QDir().mkpath(station.appFolder() + "/Recordings");
    const audio::ChannelSamples first = {sig::sine(440, 0.5, kRate, -20)};
    TakeFiles::writeAACReplacing(first, kRate, inside);
    const QByteArray firstBytes = [&] {
        QFile f(inside);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    // An empty first result would make the comparison after the failed write meaningless.
    ASSERT_FALSE(firstBytes.isEmpty());

    // A failed write leaves the old result as it was, and no half file beside it.
    EXPECT_THROW(TakeFiles::writeAACReplacing({Samples{}}, kRate, inside), VoiceFX::Failure);
    QFile kept(inside);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), firstBytes);
    // Hidden files are listed too, so a leftover temporary file with a leading dot would be
    // counted.
    EXPECT_EQ(QDir(station.appFolder() + "/Recordings").entryList(QDir::Files | QDir::Hidden).size(), 1);

    // A new result replaces it.
    TakeFiles::writeAACReplacing({sig::sine(440, 2.0, kRate, -20)}, kRate, inside);
    // 2 s instead of the first result's half second shows that the new sound took its place.
    EXPECT_NEAR(double(readBack(inside).size()), 2.0 * kRate, 64);

    // Outside the station's folder an existing file is never replaced; a new one is written.
    const QString outside = station.path("elsewhere/Take FX.m4a");
    QFile foreign(outside);
    ASSERT_TRUE(foreign.open(QIODevice::WriteOnly));
    foreign.write("not ours");
    // Closing writes the text to disk and lets the same object be opened again for reading.
    foreign.close();
    EXPECT_THROW(TakeFiles::writeAACReplacing(first, kRate, outside), audio::FileError);
    ASSERT_TRUE(foreign.open(QIODevice::ReadOnly));
    EXPECT_EQ(foreign.readAll(), QByteArray("not ours"));
    const QString fresh = station.path("elsewhere/New FX.m4a");
    TakeFiles::writeAACReplacing(first, kRate, fresh);
    EXPECT_TRUE(QFile::exists(fresh));
}
