/*
 * Generates clicks and tones at known frames, has ffmpeg convert them to many formats and checks
 * what Decoder gives back. Decoder::open takes a path, an output rate and a channel count, where 0
 * keeps the file's own, and returns nothing with a message when it refuses. read counts in frames
 * and fills interleaved samples. decodeAll reads a file from start to end, and that result is also
 * the reference the seek tests compare against.
 */
#include "audio/file/Decoder.h"

#include "support/TempStation.h"
#include "support/TestSignals.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include <cmath>

using namespace quorvane;
using namespace quorvane::test;
using audio::Decoder;

namespace {

// Reads until the decoder gives no more frames. A negative count fails the check but also ends the
// loop, so a decoder stuck on an error can't hang the test.
std::vector<float> decodeAll(Decoder& d)
{
    std::vector<float> all;
    std::vector<float> block(4096 * size_t(d.channels()));
    for (;;) {
        const int64_t n = d.read(block.data(), 4096);
        EXPECT_GE(n, 0);
        if (n <= 0)
            return all;
        // Only n frames are taken: after a short read the rest of the block still holds samples of
        // the read before.
        all.insert(all.end(), block.begin(), block.begin() + n * d.channels());
    }
}

// The frame of the largest absolute sample of channel `c` within [from, to).
int64_t peakFrame(const std::vector<float>& interleaved, int channels, int c, int64_t from, int64_t to)
{
    // Also the answer when the range starts past the end of the samples, since the loop then never
    // runs.
    int64_t best = from;
    for (int64_t f = from; f < to && f * channels + c < int64_t(interleaved.size()); ++f)
        if (std::fabs(interleaved[f * channels + c]) > std::fabs(interleaved[best * channels + c]))
            best = f;
    return best;
}

struct Format {
    const char* extension;
    QStringList ffmpegArgs;
    bool lossless;
    int64_t lengthTolerance; // frames the decoded length may differ from the source's
};

// The length tolerances follow the codecs' frames: 1152 samples for an MP3 frame and 1024 for an
// AAC frame, with two of those for raw AAC. The damaged-tail test picks entry 5 by its index, the
// 192 kbit/s MP3, so a new entry belongs after that one.
const std::vector<Format>& formats()
{
    static const std::vector<Format> all = {
        {"wav", {}, true, 0},
        {"flac", {}, true, 0},
        {"aiff", {}, true, 0},
        {"aif", {"-f", "aiff"}, true, 0},
        {"caf", {}, true, 0},
        {"mp3", {"-b:a", "192k"}, false, 1152},
        {"mp3", {"-q:a", "4"}, false, 1152}, // variable bit rate
        {"m4a", {"-c:a", "aac", "-b:a", "192k"}, false, 1024},
        {"m4b", {"-c:a", "aac", "-b:a", "192k"}, false, 1024},
        {"mp4", {"-c:a", "aac", "-b:a", "192k"}, false, 1024},
        {"aac", {"-c:a", "aac", "-b:a", "192k"}, false, 2048},
    };
    return all;
}

constexpr int kRate = 44100;
constexpr double kSeconds = 6.0;
// Positions in source frames, all within the 264600 that six seconds hold.
const std::vector<long> kClicks = {11025, 100000, 200017};

class DecoderTest : public ::testing::Test {
protected:
    TempStation station;

    // A stereo source: clicks on the left, a tone on the right.
    QString makeSource(const QString& name = "source.wav")
    {
        const QString wav = station.path(name);
        EXPECT_TRUE(writeWav(
            wav, {signals::clicks(kSeconds, kRate, kClicks, 0.9f), signals::sine(440, kSeconds, kRate)},
            kRate));
        return wav;
    }

    // The name comes from the stem and the extension only, so both MP3 entries share one path and
    // each has to be used before the next is converted.
    QString convert(const QString& wav, const Format& f, const QString& stem = "file")
    {
        const QString out = station.path(stem + "." + f.extension);
        EXPECT_TRUE(convertWithFfmpeg(wav, out, f.ffmpegArgs)) << f.extension;
        return out;
    }
};

TEST_F(DecoderTest, EveryFormatDecodesWithItsClicksInPlace)
{
    const QString wav = makeSource();
    for (const Format& f : formats()) {
        SCOPED_TRACE(f.extension);
        std::string error;
        auto d = Decoder::open(convert(wav, f).toStdString(), 0, 0, &error);
        ASSERT_TRUE(d) << error;
        EXPECT_EQ(d->fileRate(), kRate);
        EXPECT_EQ(d->channels(), 2);
        const auto all = decodeAll(*d);
        const int64_t frames = int64_t(all.size() / 2);
        EXPECT_LE(std::llabs(frames - int64_t(kSeconds * kRate)), f.lengthTolerance);
        // The extension is a C string. Comparing it as a std::string compares the text and not the
        // pointers. A raw ADTS stream has no header with a total length, so its estimate is not
        // checked.
        if (f.extension != std::string("aac")) {
            EXPECT_NEAR(double(d->estimatedFrames()), kSeconds * kRate, 2048);
        }
        // Encoder delay is left out: the clicks sit where they were in the source.
        const int64_t tolerance = f.lossless ? 0 : 2;
        if (f.extension == std::string("aac"))
            continue; // raw ADTS records no encoder delay
        for (long click : kClicks)
            EXPECT_LE(std::llabs(peakFrame(all, 2, 0, click - 500, click + 500) - click), tolerance) << click;
    }
}

// Seeks forward far, back, near the start, a short hop forward and to the last frames, each
// compared with reading the whole file from the start.
void expectSeeksMatchReadingFromTheStart(const std::string& path, int outRate)
{
    // The ASSERTs in this helper leave only the helper, so the caller's loops go on to the next
    // format or rate.
    auto whole = Decoder::open(path, outRate);
    ASSERT_TRUE(whole);
    const int channels = whole->channels();
    const auto reference = decodeAll(*whole);
    const int64_t total = int64_t(reference.size()) / channels;

    // A second decoder, so the first seek starts from a stream nothing was read from.
    auto d = Decoder::open(path, outRate);
    ASSERT_TRUE(d);
    // The order makes each seek start where the last read stopped. After target 3, reading 2048
    // frames ends at frame 2051, so 3000 is a hop of 949 frames. Targets count output frames at
    // outRate.
    for (int64_t target : {int64_t(150000), int64_t(40000), int64_t(3), int64_t(3000), total - 100}) {
        SCOPED_TRACE(target);
        ASSERT_TRUE(d->seekToFrame(target));
        std::vector<float> got(size_t(channels) * 2048);
        const int64_t n = d->read(got.data(), 2048);
        // One read has to fill the whole request unless the file ends first: at total - 100 only
        // 100 frames are left.
        ASSERT_EQ(n, std::min<int64_t>(2048, total - target));
        for (int64_t i = 0; i < n * channels; ++i)
            ASSERT_NEAR(got[i], reference[target * channels + i], 1e-4) << "sample " << i;
    }
    // total is one past the last frame, so the seek is refused, and the read below finds nothing
    // left.
    EXPECT_FALSE(d->seekToFrame(total));
    // Room for one frame of up to two channels, which covers the mono and stereo files used here.
    float one[2];
    EXPECT_EQ(d->read(one, 1), 0);
}

TEST_F(DecoderTest, SeeksLandOnTheFrameReadingFromTheStartReaches)
{
    const QString wav = makeSource();
    for (const Format& f : formats()) {
        const std::string path = convert(wav, f).toStdString();
        // 0 keeps the file's own rate. 48000 makes the seek pass through the resampler, whose
        // output must also match a read from the start.
        for (int outRate : {0, 48000}) {
            SCOPED_TRACE(std::string(f.extension) + " " + f.ffmpegArgs.join(' ').toStdString() + " at " +
                         std::to_string(outRate));
            expectSeeksMatchReadingFromTheStart(path, outRate);
        }
    }
}

TEST_F(DecoderTest, Mp3SeeksStayExactAcrossFrameLayoutsAndJunk)
{
    const QString wav = makeSource();
    // Two halves of one VBR encode joined by zeros the demuxer must skip: the frames after the
    // zeros can't be found by stepping from header to header.
    const QString joined = station.path("joined.mp3");
    {
        // Leaves out the Xing header frame and the ID3v2 tag, so the second half begins with audio
        // frames right after the zeros.
        const QStringList plain = {"-q:a", "2", "-write_xing", "0", "-id3v2_version", "0"};
        const QString first = station.path("first.mp3");
        const QString second = station.path("second.mp3");
        ASSERT_TRUE(convertWithFfmpeg(wav, first, QStringList{"-t", "3"} + plain));
        ASSERT_TRUE(convertWithFfmpeg(wav, second, QStringList{"-ss", "3"} + plain));
        // The files close at the end of this block, which flushes the joined file before a decoder
        // opens it.
        QFile a(first), b(second), out(joined);
        ASSERT_TRUE(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly) &&
                    out.open(QIODevice::WriteOnly));
        out.write(a.readAll() + QByteArray(2000, '\0') + b.readAll());
    }
    struct Case {
        const char* name;
        QString path;
        QStringList ffmpegArgs;
    };
    const std::vector<Case> cases = {
        {"MPEG-2 at 22.05 kHz, 576 samples a frame",
         station.path("mpeg2.mp3"),
         {"-ar", "22050", "-b:a", "64k"}},
        {"MPEG-2.5 mono at 11.025 kHz",
         station.path("mpeg25.mp3"),
         {"-ar", "11025", "-ac", "1", "-b:a", "16k"}},
        {"MPEG-1 Layer II", station.path("layer2.mp2"), {"-c:a", "mp2", "-b:a", "192k"}},
        {"zeros between frames", joined, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Empty arguments mark a file that is already in place.
        if (!c.ffmpegArgs.isEmpty()) {
            ASSERT_TRUE(convertWithFfmpeg(wav, c.path, c.ffmpegArgs));
        }
        // Output frames at 44.1 kHz or more, so the seek targets lie within the short file.
        for (int outRate : {44100, 48000}) {
            // Six seconds at 11025 Hz are only 66150 frames, short of the target 150000. At 44100
            // Hz they are 264600.
            SCOPED_TRACE(outRate);
            expectSeeksMatchReadingFromTheStart(c.path.toStdString(), outRate);
        }
    }
}

TEST_F(DecoderTest, ResamplingKeepsAClickOnItsTime)
{
    const QString wav = station.path("click.wav");
    ASSERT_TRUE(writeWav(wav, {signals::clicks(2.0, kRate, {22050, 66150})}, kRate));
    auto d = Decoder::open(wav.toStdString(), 48000, 2);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->rate(), 48000);
    EXPECT_EQ(d->fileRate(), kRate);
    const auto all = decodeAll(*d);
    EXPECT_NEAR(double(all.size() / 2), 96000, 2);
    // Frame 22050 becomes 22050 * 48000 / 44100 = 24000. The click at 66150 becomes 72000 and is
    // looked for on the right channel, which the mono file doesn't have itself.
    EXPECT_EQ(peakFrame(all, 2, 0, 20000, 30000), 24000);
    EXPECT_EQ(peakFrame(all, 2, 1, 70000, 75000), 72000);
    // A mono file plays at full level on both channels.
    EXPECT_GT(all[24000 * 2], 0.8f);
    EXPECT_FLOAT_EQ(all[24000 * 2], all[24000 * 2 + 1]);
}

TEST_F(DecoderTest, StereoToMonoIsTheMeanOfTheChannels)
{
    const QString wav = station.path("lr.wav");
    ASSERT_TRUE(writeWav(wav, {Samples(1000, 0.5f), Samples(1000, -0.25f)}, kRate, true));
    auto d = Decoder::open(wav.toStdString(), 0, 1);
    ASSERT_TRUE(d);
    const auto all = decodeAll(*d);
    ASSERT_EQ(all.size(), 1000u);
    // (0.5 - 0.25) / 2 = 0.125, read from the middle of the file.
    EXPECT_NEAR(all[500], 0.125f, 1e-6);
}

TEST_F(DecoderTest, ReadsTitleArtistAndAlbum)
{
    const QString wav = makeSource();
    for (const char* ext : {"mp3", "m4a", "flac"}) {
        SCOPED_TRACE(ext);
        const QString out = station.path(QString("tagged.") + ext);
        ASSERT_TRUE(convertWithFfmpeg(wav, out,
                                      {"-metadata", "title=Morning Sun", "-metadata", "artist=Les Étoiles",
                                       "-metadata", "album=Première"}));
        auto d = Decoder::open(out.toStdString());
        ASSERT_TRUE(d);
        EXPECT_EQ(d->tag("title"), "Morning Sun");
        EXPECT_EQ(d->tag("artist"), "Les Étoiles");
        EXPECT_EQ(d->tag("album"), "Première");
        // A tag the file doesn't have reads as an empty text, not as an error.
        EXPECT_EQ(d->tag("genre"), "");
    }
}

TEST_F(DecoderTest, RefusesWhatIsNotALocalAudioFile)
{
    // The text has an audio file's name, so the refusal has to come from its content.
    QFile text(station.path("notes.mp3"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("These are the notes for Tuesday's show.\nNothing to hear here.\n");
    text.close();
    QDir(station.home()).mkpath("folder.wav");
    const QString video = station.path("video.mp4");
    // The clip has a sine as its sound track, so it is refused for its picture and not for a lack
    // of audio.
    ASSERT_TRUE(
        QProcess::execute("ffmpeg", {"-v", "error", "-f", "lavfi", "-i", "testsrc=duration=1:size=64x64",
                                     "-f", "lavfi", "-i", "sine=duration=1", "-shortest", "-y", video}) == 0);

    // Each message is compared in full. The address must be turned down for being no local file,
    // not for a failed connection.
    const std::vector<std::pair<QString, std::string>> cases = {
        {station.path("notes.mp3"), "The file is not an audio file that can be read."},
        {station.path("folder.wav"), "That is a folder, not an audio file."},
        {station.path("missing.wav"), "The file could not be found."},
        {"http://127.0.0.1:1/stream.mp3", "Only files on this computer can be played."},
        {video, "The file is a video, not an audio file."},
        {"", "No file was given."},
    };
    for (const auto& [path, message] : cases) {
        SCOPED_TRACE(path.toStdString());
        std::string error;
        EXPECT_FALSE(Decoder::open(path.toStdString(), 0, 0, &error));
        EXPECT_EQ(error, message);
    }
}

TEST_F(DecoderTest, ConvertsOnlyFromSampleRatesBetweenEightAnd384Kilohertz)
{
    // A valid header at 1 Hz once took seconds and gigabytes to open: every frame became
    // 48,000 output frames. At its own rate such a file costs nothing and still opens (the
    // trim tools read odd recordings that way).
    const struct {
        // Both ends of the range are included: 8000 and 384000 open, one hertz further out
        // doesn't.
        int rate;
        bool opens;
    } cases[] = {{1, false}, {7999, false}, {8000, true}, {384000, true}, {384001, false}, {96000000, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rate);
        const QString path = station.path(QString("rate-%1.wav").arg(c.rate));
        // At 1 Hz these 20000 frames would turn into 960 million at 48 kHz.
        ASSERT_TRUE(writeWav(path, {Samples(20000, 0.25f)}, c.rate));
        std::string error;
        const auto d = Decoder::open(path.toStdString(), 48000, 2, &error);
        EXPECT_EQ(bool(d), c.opens) << error;
        if (!c.opens) {
            EXPECT_EQ(error, "The file's sample rate is outside 8 to 384 kHz.");
        }
        // The same file without an output rate needs no conversion, so it opens at every rate in
        // the table.
        EXPECT_TRUE(Decoder::open(path.toStdString(), 0, 0, &error)) << error;
    }
}

TEST_F(DecoderTest, ADamagedTailEndsReadingWithoutACrash)
{
    const QString mp3 = convert(makeSource(), formats()[5]);
    QFile f(mp3);
    // ReadWrite keeps the content, where WriteOnly alone would empty the file.
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    const qint64 size = f.size();
    // A quarter of the file is overwritten from the middle on. At a constant bit rate that is
    // about 3 s to 4.5 s of the six.
    f.seek(size / 2);
    f.write(QByteArray(int(size / 4), char(0x5a)));
    f.close();
    auto d = Decoder::open(mp3.toStdString());
    ASSERT_TRUE(d);
    const auto all = decodeAll(*d);
    // Two seconds must survive, well within the untouched first half of about three.
    EXPECT_GT(all.size() / 2, size_t(kRate * 2));
}

} // namespace
