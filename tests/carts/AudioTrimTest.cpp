#include "carts/AudioTrim.h"

#include "audio/file/AudioFiles.h"
#include "audio/file/FXError.h"
#include "core/AppPaths.h"
#include "core/Clock.h"
#include "library/AudioAnalyzer.h"
#include "support/TempStation.h"
#include "support/TestSignals.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

namespace quorvane {
namespace {

using audio::ChannelSamples;
using test::Samples;
namespace sig = test::signals;

constexpr int kRate = 48000;
constexpr Date kNow = 1'766'000'000;

class AudioTrimTest : public ::testing::Test {
protected:
    /// A stereo file whose left channel holds each frame's position (frame / 1e6) and whose
    /// right channel holds its negative, so every output frame says where it came from.
    QString positionFile(const QString& name, double seconds, int rate = kRate)
    {
        const auto n = size_t(seconds * rate);
        Samples left(n), right(n);
        for (size_t i = 0; i < n; ++i) {
            left[i] = float(double(i) / 1e6);
            right[i] = -left[i];
        }
        return write(name, {left, right}, rate);
    }

    QString write(const QString& name, const std::vector<Samples>& channels, int rate = kRate)
    {
        const QString path = station.path(name + ".wav");
        EXPECT_TRUE(test::writeWav(path, channels, rate, true));
        return path;
    }

    static ChannelSamples read(const QString& path, double rate = kRate)
    {
        return audio::AudioFiles::read(path.toStdString(), 0, 0, rate);
    }

    static QStringList recordings() { return QDir(AppPaths::recordingsFolder()).entryList(QDir::Files); }

    test::TempStation station;
    SimulatedClock clock{kNow};
};

TEST_F(AudioTrimTest, TrimCutsTheClampedRangeWithEdgeFades)
{
    const QString source = positionFile("ten", 10);
    struct Case {
        double start, end;
        int64_t first, frames, fadeIn, fadeOut;
    };
    const Case cases[] = {
        {-1, 2, 0, 96000, 480, 2880},      // a negative start reads from the beginning
        {9.99, 3, 479520, 480, 240, 240},  // an end before the start: 0.05 s, of which 10 ms exist
        {1, 1.5, 48000, 24000, 480, 2880}, // 0.5 s: 10 ms in, 60 ms out
        {(480000 - 19.5) / kRate, 20, 479980, 20, 10, 10}, // 20 frames at the very end
        {std::nan(""), std::nan(""), 0, 2400, 480, 1200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.start << " to " << c.end);
        const QString out = AudioTrim::trim(source, c.start, c.end, "Range");
        const ChannelSamples got = read(out);
        ASSERT_EQ(int64_t(got[0].size()), c.frames);
        const auto expected = [&](int64_t i) {
            float v = float(double(c.first + i) / 1e6);
            if (i < c.fadeIn)
                v *= float(i) / float(c.fadeIn);
            if (c.frames - 1 - i < c.fadeOut)
                v *= float(c.frames - 1 - i) / float(c.fadeOut);
            return v;
        };
        for (int64_t i = 0; i < c.frames; ++i) {
            ASSERT_NEAR(got[0][size_t(i)], expected(i), 1e-6) << "frame " << i;
            ASSERT_NEAR(got[1][size_t(i)], -expected(i), 1e-6) << "frame " << i;
        }
        EXPECT_EQ(got[0].back(), 0.0f);
    }
}

TEST_F(AudioTrimTest, TrimOfNothingThrowsTheEmptyRecordingAndWritesNothing)
{
    const QString source = positionFile("ten", 10);
    for (const double start : {10.0, 12.0}) {
        SCOPED_TRACE(start);
        try {
            AudioTrim::trim(source, start, 20, "Late");
            ADD_FAILURE() << "no failure thrown";
        } catch (const audio::VoiceFX::Failure& failure) {
            EXPECT_EQ(failure.error(), audio::VoiceFX::FXError::empty);
            EXPECT_STREQ(failure.what(), "The recording is empty.");
        }
    }
    EXPECT_TRUE(recordings().isEmpty());
    EXPECT_THROW(AudioTrim::trim(station.path("missing.wav"), 0, 1, "x"), audio::FileError);
    EXPECT_EQ(AudioTrim::duration(station.path("missing.wav")), 0);
    EXPECT_DOUBLE_EQ(AudioTrim::duration(source), 10);
}

TEST_F(AudioTrimTest, TrimNamesAreSafeFileNamesInTheRecordingsFolder)
{
    const QString source = positionFile("one", 1);
    const QString stamp = " 1766000000.caf";
    const QString longName = QString(200, QChar(0x00E9)); // 400 bytes in UTF-8
    struct Case {
        QString name, expected;
    };
    const Case cases[] = {
        {"News/Sport", "Cart - News-Sport" + stamp},
        {"   ", "Cart - Voice" + stamp},
        {QStringLiteral("\tTop\x01 of\nthe hour ") + QChar(0), "Cart - Top ofthe hour" + stamp},
        {"../../escape", "Cart - ..-..-escape" + stamp},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        const QString out = AudioTrim::trim(source, 0, 1, c.name);
        EXPECT_EQ(QFileInfo(out).absolutePath(), QFileInfo(AppPaths::recordingsFolder()).absoluteFilePath());
        EXPECT_EQ(QFileInfo(out).fileName(), c.expected);
        EXPECT_TRUE(QFileInfo::exists(out));
    }
    const QString out = AudioTrim::trim(source, 0, 1, longName);
    const QByteArray name = QFileInfo(out).fileName().toUtf8();
    EXPECT_LE(name.size(), 255);
    EXPECT_GE(name.size(), 254); // cut on a character boundary, not short of it
    EXPECT_EQ(QString::fromUtf8(name).toUtf8(), name);
    EXPECT_TRUE(name.endsWith(stamp.toUtf8()));
    EXPECT_TRUE(QFileInfo::exists(out));

    QProcess probe;
    probe.start("ffprobe", {"-v", "error", "-show_entries", "stream=codec_name,sample_rate,channels", "-of",
                            "default=nw=1", out});
    ASSERT_TRUE(probe.waitForFinished(30000));
    const QString info = QString::fromUtf8(probe.readAllStandardOutput());
    EXPECT_TRUE(info.contains("codec_name=pcm_f32le")) << info.toStdString();
    EXPECT_TRUE(info.contains("sample_rate=48000")) << info.toStdString();
    EXPECT_TRUE(info.contains("channels=2")) << info.toStdString();
}

/// Tone and silence in runs, each a whole number of 10 ms windows long.
std::vector<Samples> runs(const std::vector<std::pair<bool, double>>& parts, int rate)
{
    Samples mono;
    for (const auto& [tone, seconds] : parts)
        mono = sig::concat(mono, tone ? sig::sine(440, seconds, rate, -12) : sig::silence(seconds, rate));
    Samples other = mono;
    for (float& v : other)
        v *= 0.5f;
    return {mono, other};
}

TEST_F(AudioTrimTest, TightenShortensOnlyTheLongPausesInsideTheRecording)
{
    struct Case {
        const char* what;
        int rate;
        std::vector<std::pair<bool, double>> parts;
        double maxGap, keep;
        int64_t from, to; // the cut, in frames (from == to: nothing is cut)
    };
    // At 48 kHz a window is 480 frames and the crossfade 720. With keep 0.4, 20 windows of
    // silence stay on each side of a cut.
    const Case cases[] = {
        {"3 s pause shrinks, 0.7 s stays",
         kRate,
         {{false, 0.5}, {true, 1}, {false, 3}, {true, 1}, {false, 0.7}, {true, 1}, {false, 0.5}},
         0.8,
         0.4,
         (150 + 20) * 480,
         (450 - 20) * 480},
        {"pauses at the edges stay",
         kRate,
         {{false, 3}, {true, 1}, {false, 0.7}, {true, 1}, {false, 3}},
         0.8,
         0.4,
         0,
         0},
        // A slider at 0.3 s with keep 0.4: a 0.35 s pause is longer than the gap but too
        // short to lose anything after the kept silence.
        {"pause shorter than the kept silence", kRate, {{true, 1}, {false, 0.35}, {true, 1}}, 0.3, 0.4, 0, 0},
        {"0.5 s pause loses 0.1 s",
         kRate,
         {{true, 1}, {false, 0.5}, {true, 1}},
         0.3,
         0.4,
         120 * 480,
         130 * 480},
        // At 400 Hz a window is 4 frames and the crossfade 16: a cut 16 frames from the end
        // has no room to fade into, so that pause stays whole.
        {"cut reaching the end", 400, {{true, 0.2}, {false, 2}, {true, 0.01}}, 0.8, 0.04, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<Samples> input = runs(c.parts, c.rate);
        const QString source = write(c.what, input, c.rate);
        const QString out = AudioTrim::tightenPauses(source, c.maxGap, c.keep, false);
        if (c.from == c.to) {
            EXPECT_EQ(out, source);
            continue;
        }
        EXPECT_EQ(QFileInfo(out).fileName(), QString(c.what) + " tight 1766000000.caf");
        const ChannelSamples got = read(out, c.rate);
        const int64_t crossfade = 720;
        const auto n = int64_t(input[0].size());
        ASSERT_EQ(int64_t(got[0].size()), n - (c.to - c.from) - crossfade);
        for (size_t ch = 0; ch < 2; ++ch) {
            const Samples& in = input[ch];
            const auto& o = got[ch];
            // Untouched up to the crossfade, and from the crossfade's end on.
            for (int64_t i = 0; i < c.from - crossfade; ++i)
                ASSERT_FLOAT_EQ(o[size_t(i)], in[size_t(i)]) << i;
            for (int64_t i = c.from; i < int64_t(o.size()); ++i)
                ASSERT_FLOAT_EQ(o[size_t(i)], in[size_t(i + c.to - c.from + crossfade)]) << i;
            for (int64_t l = 0; l < crossfade; ++l) {
                const float x = float(l) / crossfade;
                const size_t i = size_t(c.from - crossfade + l);
                ASSERT_NEAR(o[i], (1 - x) * in[i] + x * in[size_t(c.to + l)], 1e-6) << l;
            }
        }
    }
}

TEST_F(AudioTrimTest, TightenLeavesShortFilesAlone)
{
    const QString source = write("short", runs({{true, 0.05}, {false, 0.1}, {true, 0.05}}, kRate));
    EXPECT_EQ(AudioTrim::tightenPauses(source, 0.01, 0.01, false), source);
    EXPECT_THROW(AudioTrim::tightenPauses(station.path("missing.wav"), 1, 1, false), audio::FileError);
}

TEST_F(AudioTrimTest, CleanDeadAirKeepsACleanFileAndTrimsLeadingSilence)
{
    const QString speech = station.path("speech.wav");
    ASSERT_TRUE(test::speak("Quorvane radio, the best music all day long.", speech));
    EXPECT_EQ(AudioTrim::cleanDeadAir(speech, "Liner"), speech);
    EXPECT_TRUE(recordings().isEmpty());

    // The same words after two seconds of silence.
    const ChannelSamples words = read(speech, 22050);
    const QString padded = write("padded", {sig::concat(sig::silence(2, 22050), words[0])}, 22050);
    const auto times = AudioAnalyzer::detectSilence(padded, -50);
    ASSERT_TRUE(times);
    const QString out = AudioTrim::cleanDeadAir(padded, "Liner");
    EXPECT_EQ(QFileInfo(out).fileName(), "Cart - Liner 1766000000.caf");
    const ChannelSamples got = read(out, 22050);
    const double start = times->cueIn - 0.08;
    const double end = std::min(times->cueOut + 0.25, times->duration);
    EXPECT_NEAR(double(got[0].size()) / 22050, end - start, 2.0 / 22050);
    // The output begins 0.08 s before the cue-in: its samples are the padded file's from there.
    const auto first = size_t(start * 22050);
    const ChannelSamples in = read(padded, 22050);
    for (size_t i = 300; i < 2000; ++i)
        ASSERT_FLOAT_EQ(got[0][i], in[0][first + i]) << i;

    EXPECT_EQ(AudioTrim::cleanDeadAir(station.path("missing.wav"), "x"), station.path("missing.wav"));
}

} // namespace
} // namespace quorvane
