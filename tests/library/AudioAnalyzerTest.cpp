/*
 * Generated recordings with known loud and silent parts are written as WAV files, some converted
 * with ffmpeg, and given to AudioAnalyzer to check the cue points, duration and tags it returns.
 * detectSilence() takes a path and a threshold in dB and gives the times; analyze() gives title,
 * artist and album as well. The expected times follow from windows of 882 frames, 20 ms at kRate,
 * counted afresh from each read of 65536 frames.
 */
#include "library/AudioAnalyzer.h"

#include "support/TempStation.h"
#include "support/TestSignals.h"

#include <gtest/gtest.h>

#include <QFile>

#include <cmath>

using namespace quorvane;
using namespace quorvane::test;

namespace {

constexpr int kRate = 44100;

/// 10 s, silent but for a sine at -6 dB from 2.0 s to 7.0 s.
Samples loudPassage()
{
    return signals::concat(signals::concat(signals::silence(2.0, kRate), signals::sine(440, 5.0, kRate)),
                           signals::silence(3.0, kRate));
}

QString wav(TempStation& station, const QString& name, const Samples& samples, bool floatSamples = false)
{
    const QString path = station.path(name);
    EXPECT_TRUE(writeWav(path, {samples, samples}, kRate, floatSamples));
    return path;
}

} // namespace

TEST(AudioAnalyzer, LoudPassageOnTheWindowGridOfEachRead)
{
    TempStation station;
    // The sound starts at frame 88200, in the second read. Its window there starts at 65536 + 25 *
    // 882 = 87586, or 1.986077 s, and the cue-in lies 0.01 s before that. The sound ends at frame
    // 308700, in the window that ends at 262144 + 53 * 882 = 308890, or 7.004308 s, and the
    // cue-out lies 0.05 s after.
    const auto times = AudioAnalyzer::detectSilence(wav(station, "passage.wav", loudPassage()), -50);
    ASSERT_TRUE(times);
    EXPECT_DOUBLE_EQ(times->duration, 10.0);
    // The windows start again at every 65536-frame read: not 1.99 s and 7.05 s.
    EXPECT_NEAR(times->cueIn, 1.976077, 1e-6);
    EXPECT_NEAR(times->cueOut, 7.054308, 1e-6);
}

TEST(AudioAnalyzer, CompressedFormatsAgreeWithinTolerance)
{
    TempStation station;
    const QString source = wav(station, "passage.wav", loudPassage());
    // FLAC is lossless and keeps each frame in place; the lossy formats can shift or pad the sound
    // a little, so they get 0.03 s, about one and a half windows.
    const struct {
        const char* name;
        double tolerance;
    } formats[] = {{"passage.flac", 1e-6}, {"passage.m4a", 0.03}, {"passage.mp3", 0.03}};
    for (const auto& f : formats) {
        SCOPED_TRACE(f.name);
        const QString path = station.path(f.name);
        ASSERT_TRUE(convertWithFfmpeg(source, path));
        const auto times = AudioAnalyzer::detectSilence(path, -50);
        ASSERT_TRUE(times);
        EXPECT_NEAR(times->duration, 10.0, f.tolerance);
        EXPECT_NEAR(times->cueIn, 1.976077, f.tolerance);
        EXPECT_NEAR(times->cueOut, 7.054308, f.tolerance);
    }
}

TEST(AudioAnalyzer, SilenceClicksAndThresholds)
{
    TempStation station;
    // -50 dB is 10^-2.5, about 0.00316 of full scale. The files hold float samples, as rounding to
    // integers could wipe out the single step by which nextafter() passes the threshold.
    const float threshold = float(std::pow(10.0, -50.0 / 20.0));
    // Sound must be strictly above the threshold; if none is, the cues span the whole file. The
    // click's window ends at 5.018231 s, and even with 0.05 s added falls short of 4.988231 + 0.5.
    // The last case shows that this minimum can pass the end of the file: the cue-out is 0.5 s in
    // a recording of 0.3 s.
    const struct {
        const char* name;
        Samples samples;
        double thresholdDB;
        double cueIn;
        double cueOut;
    } cases[] = {
        {"digital silence", signals::silence(10, kRate), -50, 0, 10},
        {"sound from first to last frame", signals::sine(440, 10, kRate, -1), -50, 0, 10},
        // The click's window is [220422, 221304); the cue-out is raised to cue-in + 0.5 s.
        {"one click at 5 s", signals::clicks(10, kRate, {220500}), -50, 4.988231, 5.488231},
        {"exactly the threshold is not loud", signals::clicks(10, kRate, {220500}, threshold), -50, 0, 10},
        {"just above it is", signals::clicks(10, kRate, {220500}, std::nextafter(threshold, 1.0f)), -50,
         4.988231, 5.488231},
        {"nothing is above full scale", loudPassage(), 0, 0, 10},
        {"a short sound gets half a second", signals::sine(440, 0.3, kRate), -50, 0, 0.5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto times =
            AudioAnalyzer::detectSilence(wav(station, "case.wav", c.samples, true), c.thresholdDB);
        ASSERT_TRUE(times);
        EXPECT_NEAR(times->duration, c.samples.size() / double(kRate), 1e-9);
        EXPECT_NEAR(times->cueIn, c.cueIn, 1e-6);
        EXPECT_NEAR(times->cueOut, c.cueOut, 1e-6);
    }
}

TEST(AudioAnalyzer, TagsWithFallbackToTheFileName)
{
    TempStation station;
    // The name has a dot of its own, so the fallback must cut only the last suffix and keep
    // My.Song v2.
    const QString source = wav(station, "My.Song v2.wav", signals::sine(440, 2, kRate));
    const QString tagged = station.path("tagged.mp3");
    ASSERT_TRUE(convertWithFfmpeg(source, tagged,
                                  {"-metadata", "title=Blue Monday", "-metadata", "artist=New Order",
                                   "-metadata", "album=Power, Corruption & Lies"}));
    const auto withTags = AudioAnalyzer::analyze(tagged, -50);
    ASSERT_TRUE(withTags);
    EXPECT_EQ(withTags->title, "Blue Monday");
    EXPECT_EQ(withTags->artist, "New Order");
    EXPECT_EQ(withTags->album, "Power, Corruption & Lies");
    EXPECT_NEAR(withTags->duration, 2.0, 0.03);

    const auto untagged = AudioAnalyzer::analyze(source, -50);
    ASSERT_TRUE(untagged);
    EXPECT_EQ(untagged->title, "My.Song v2");
    EXPECT_EQ(untagged->artist, "");
    EXPECT_EQ(untagged->album, "");
    EXPECT_EQ(untagged->cueIn, 0);
}

TEST(AudioAnalyzer, TagTextsAreTakenAsStored)
{
    TempStation station;
    const QString source = wav(station, "Fallback Name.wav", signals::sine(440, 1, kRate));
    struct Case {
        const char* file;
        QString title, artist, album;
        QString expectedTitle;
    };
    const Case cases[] = {
        {"padded.mp3", "  Blue Monday ", " New Order", "Low-life  ", "  Blue Monday "},
        // A title of blanks is a title all the same: only a missing or empty one falls back.
        {"blank.mp3", "   ", "", "", "   "},
        {"cased.mp3", "bLUE mONDAY", "NEW order", "low-LIFE", "bLUE mONDAY"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const QString tagged = station.path(c.file);
        QStringList metadata{"-metadata", "title=" + c.title};
        // An empty text is left out rather than passed, so the file is made without that tag and
        // must give an empty string.
        if (!c.artist.isEmpty())
            metadata << "-metadata"
                     << "artist=" + c.artist;
        if (!c.album.isEmpty())
            metadata << "-metadata"
                     << "album=" + c.album;
        ASSERT_TRUE(convertWithFfmpeg(source, tagged, metadata));
        const auto result = AudioAnalyzer::analyze(tagged, -50);
        ASSERT_TRUE(result);
        EXPECT_EQ(result->title, c.expectedTitle);
        EXPECT_EQ(result->artist, c.artist);
        EXPECT_EQ(result->album, c.album);
    }
}

TEST(AudioAnalyzer, FilesThatAreNotAudioGiveNothing)
{
    TempStation station;
    const QString text = station.path("notes.mp3");
    QFile file(text);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("This is a text file with an audio name.\n");
    file.close();
    const QString empty = station.path("empty.wav");
    // A WAV file with no frames: the format is valid, but there is nothing to measure.
    ASSERT_TRUE(writeWav(empty, {Samples{}}, kRate));

    for (const QString& path :
         {text, empty, station.path("missing.wav"), QString("relative.wav"), station.home()}) {
        SCOPED_TRACE(path.toStdString());
        EXPECT_FALSE(AudioAnalyzer::detectSilence(path, -50));
        EXPECT_FALSE(AudioAnalyzer::analyze(path, -50));
    }
}
