// The demo station's audio as the build made it, read back through the station's own decoder
// and silence analysis: what the demo installation and the library will see.
#include "audio/file/AudioFiles.h"
#include "audio/file/Decoder.h"
#include "library/AudioAnalyzer.h"
#include "library/LibraryStore.h"
#include "support/TempStation.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>

using namespace quorvane;

namespace {

// Files are decoded at this rate, so sample counts divided by it are seconds. It is also the rate
// the songs must have on disk.
constexpr int kRate = 44100;
const QString kDemo = QStringLiteral(QUORVANE_DEMO_AUDIO);

QString demoFile(const QString& relative)
{
    return kDemo + "/" + relative;
}

/// A decoded file, read once for the whole run.
const audio::ChannelSamples& decoded(const QString& path)
{
    // Later insertions leave references into a std::map valid, so callers may hold a result while
    // other files are read.
    static std::map<QString, audio::ChannelSamples> cache;
    auto it = cache.find(path);
    if (it == cache.end())
        it = cache.emplace(path, audio::AudioFiles::read(path.toStdString(), 0, 0, kRate)).first;
    return it->second;
}

double seconds(const audio::ChannelSamples& s)
{
    // The length of the first channel stands for the whole file; a result without channels counts
    // as zero seconds.
    return s.empty() ? 0 : double(s[0].size()) / kRate;
}

double peakDB(const audio::ChannelSamples& s)
{
    // The highest absolute sample of any channel, relative to full scale: 0.5 gives about -6 dB,
    // and pure silence gives minus infinity.
    float peak = 0;
    for (const auto& channel : s)
        for (const float x : channel)
            peak = std::max(peak, std::fabs(x));
    return 20 * std::log10(double(peak));
}

/// Over every channel, frames [from, to).
double rmsDB(const audio::ChannelSamples& s, size_t from = 0, size_t to = size_t(-1))
{
    // The sum is a double because millions of small squares would lose precision in a float.
    // Taking 10 times the logarithm of the mean square saves the square root: a constant 0.5 gives
    // 0.25, about -6 dB. An empty range divides by 1 instead of 0 and yields minus infinity.
    double sum = 0;
    size_t n = 0;
    for (const auto& channel : s)
        for (size_t i = from; i < std::min(to, channel.size()); ++i, ++n)
            sum += double(channel[i]) * double(channel[i]);
    return 10 * std::log10(sum / double(std::max<size_t>(n, 1)));
}

QStringList entries(const QString& folder, QDir::Filters filters)
{
    // Hidden files are listed as well, so a stray dot file makes the exact comparisons below fail.
    return QDir(folder).entryList(filters | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
}

} // namespace

TEST(DemoAudio, FoldersAndNamesAreWhatTheInstallationLooksFor)
{
    EXPECT_EQ(entries(kDemo, QDir::AllEntries), (QStringList{"Beds", "Jingles", "Music", "Sweepers"}));
    QStringList songs;
    for (int n = 1; n <= 6; ++n)
        songs << QString("Demo Song %1.m4a").arg(n);
    EXPECT_EQ(entries(demoFile("Music"), QDir::AllEntries), songs);
    const QStringList jingles = entries(demoFile("Jingles"), QDir::AllEntries);
    EXPECT_EQ(jingles.size(), 4);
    EXPECT_TRUE(jingles.contains("Jingle - Bright.m4a"));
    const QStringList sweepers = entries(demoFile("Sweepers"), QDir::AllEntries);
    EXPECT_EQ(sweepers.size(), 4);
    EXPECT_TRUE(sweepers.contains("Sweeper - Rise.m4a"));
    EXPECT_EQ(entries(demoFile("Beds"), QDir::AllEntries), QStringList{"Station ID Bed.m4a"});

    qint64 bytes = 0;
    for (const QString folder : {"Music", "Jingles", "Sweepers", "Beds"})
        for (const QString& name : entries(demoFile(folder), QDir::Files)) {
            EXPECT_TRUE(LibraryImporter::isAudioFile(name)) << name.toStdString();
            bytes += QFileInfo(demoFile(folder + "/" + name)).size();
        }
    // The total for all four folders, which keeps the demo's share of the installation between 15
    // and 25 million bytes.
    EXPECT_GE(bytes, 15'000'000);
    EXPECT_LE(bytes, 25'000'000);
}

TEST(DemoAudio, LengthsAndLevelsOfEveryFile)
{
    struct Range {
        const char* prefix;
        double shortest, longest;
        double peakDB;
    };
    // The first range whose prefix the file's path starts with applies.
    const Range ranges[] = {
        {"Music/", 240, 300, -1},  {"Jingles/Jingle - Bright", 2, 3, -1},
        {"Jingles/", 3, 8, -1},    {"Sweepers/Sweeper - Rise", 2.3, 2.7, -1},
        {"Sweepers/", 1.5, 5, -1}, {"Beds/", 16, 30, -3},
    };
    int checked = 0;
    for (const QString folder : {"Music", "Jingles", "Sweepers", "Beds"})
        for (const QString& name : entries(demoFile(folder), QDir::Files)) {
            const QString relative = folder + "/" + name;
            SCOPED_TRACE(relative.toStdString());
            // The search stops at the first match, so the narrower prefix has to stand before its
            // folder: "Jingle - Bright" is held to 2 to 3 s, where the plain "Jingles/" entry
            // would ask for 3 to 8.
            const Range* range = std::find_if(std::begin(ranges), std::end(ranges),
                                              [&](const Range& r) { return relative.startsWith(r.prefix); });
            ASSERT_NE(range, std::end(ranges));
            const auto& sound = decoded(demoFile(relative));
            ASSERT_EQ(sound.size(), 2u);
            EXPECT_GE(seconds(sound), range->shortest);
            EXPECT_LE(seconds(sound), range->longest);
            EXPECT_NEAR(peakDB(sound), range->peakDB, 1.0);
            ++checked;
        }
    // Six songs, four jingles, four sweepers and one bed. Without the count an empty folder would
    // pass unnoticed.
    EXPECT_EQ(checked, 15);
}

TEST(DemoAudio, SongsCarryTheirTagsLevelsAndCuePoints)
{
    for (int n = 1; n <= 6; ++n) {
        const QString path = demoFile(QString("Music/Demo Song %1.m4a").arg(n));
        SCOPED_TRACE(path.toStdString());
        // The decoder is opened separately because the cached samples carry neither tags nor the
        // file's own rate.
        const auto decoder = audio::Decoder::open(path.toStdString());
        ASSERT_TRUE(decoder);
        EXPECT_EQ(decoder->fileRate(), kRate);
        EXPECT_EQ(decoder->fileChannels(), 2);
        EXPECT_EQ(decoder->tag("title"), "Demo Song " + std::to_string(n));
        EXPECT_EQ(decoder->tag("artist"), "Demo Artist " + std::to_string(n));
        EXPECT_EQ(decoder->tag("album"), "Demo Album " + std::to_string(n));

        const auto& sound = decoded(path);
        EXPECT_NEAR(peakDB(sound), -1, 1.0);
        EXPECT_NEAR(rmsDB(sound), -16, 1.0);
        // 0.4 s of digital silence (the encoder leaves a trace far below hearing), then sound at
        // once; a 2 s fade, then 0.5 s of silence.
        EXPECT_LT(rmsDB(sound, 0, size_t(0.38 * kRate)), -90);
        // Measures 0.45 s of the closing 0.5 s, and above 0.38 s of the opening 0.4 s, so that the
        // edge of the sound stays outside the window.
        EXPECT_LT(rmsDB(sound, sound[0].size() - size_t(0.45 * kRate)), -90);
        const auto times = AudioAnalyzer::detectSilence(path, -50);
        ASSERT_TRUE(times);
        EXPECT_NEAR(times->duration, seconds(sound), 0.001);
        EXPECT_NEAR(times->cueIn, 0.39, 0.015);
        // The threshold is crossed somewhere inside the fade, so the cue must fall within its two
        // seconds. In a song of 240 s that means after 237.5 and before 239.5.
        const double fadeEnd = times->duration - 0.5;
        EXPECT_GT(times->cueOut, fadeEnd - 2.0);
        EXPECT_LT(times->cueOut, fadeEnd);
    }
}

TEST(DemoAudio, TheBedLoopsWithoutASeam)
{
    const auto& bed = decoded(demoFile("Beds/Station ID Bed.m4a"));
    ASSERT_EQ(bed.size(), 2u);
    // A whole number of bars: 8 bars of 4 beats at 96 beats a minute.
    const size_t bar = 4 * size_t(std::lround(kRate * 60.0 / 96));
    // The beat is rounded before it is multiplied: 27562.5 frames become 27563, a bar is 110252
    // and the loop 882016 frames, not the 882000 of an exact 20 s.
    ASSERT_EQ(bed[0].size(), 8 * bar);
    // Equal loudness in the first and last bar rules out a fade at either end.
    EXPECT_NEAR(rmsDB(bed, 0, bar), rmsDB(bed, 7 * bar, 8 * bar), 1.0);
    // The step from the last sample back to the first is no larger than the sound's own
    // steps around it: no click when it wraps.
    for (const auto& channel : bed) {
        // The largest step between neighbouring samples among the first and the last 2047 steps of
        // the channel.
        float largest = 0;
        for (size_t i = 1; i < 2048; ++i)
            largest = std::max({largest, std::fabs(channel[i] - channel[i - 1]),
                                std::fabs(channel[channel.size() - i] - channel[channel.size() - i - 1])});
        const float wrap = std::fabs(channel.front() - channel.back());
        // The floor of 0.005 keeps very quiet ends from making the limit almost zero: a largest
        // step of 0.002 would allow only 0.003. The next check caps the jump however lively the
        // sound around it is.
        EXPECT_LE(wrap, std::max(0.005f, 1.5f * largest));
        EXPECT_LT(wrap, 0.02f);
    }
}

TEST(DemoAudio, AnotherRunOfTheGeneratorMakesTheSameSound)
{
    test::TempStation station;
    const QString out = station.path("again");
    // No sweeper is among them, which the last check of this test relies on.
    const QStringList files = {"Jingles/Jingle - Bright.m4a", "Beds/Station ID Bed.m4a",
                               "Music/Demo Song 3.m4a"};
    QStringList args = {out};
    for (const QString& f : files)
        args << "--only" << f;
    QProcess generator;
    generator.start(QStringLiteral(QUORVANE_DEMOGEN), args);
    ASSERT_TRUE(generator.waitForFinished(120000));
    ASSERT_EQ(generator.exitCode(), 0) << generator.readAllStandardError().toStdString();
    for (const QString& f : files) {
        SCOPED_TRACE(f.toStdString());
        const auto again = audio::AudioFiles::read((out + "/" + f).toStdString(), 0, 0, kRate);
        // Compares decoded samples, each of which must be equal, and not the bytes of the files.
        EXPECT_TRUE(again == decoded(demoFile(f)));
    }
    // Only the files asked for were written.
    EXPECT_EQ(entries(out + "/Sweepers", QDir::AllEntries), QStringList{});
}
