/*
 * Puts audio files in a temporary folder, through the writers under test or through ffmpeg, then
 * reads them back with AudioFiles::read or Decoder and compares the result with the samples that
 * went in. Clicks show whether a window starts on the right frame, and tones show length and
 * level. Refusals come in two kinds: fxErrorOf turns a VoiceFX::Failure into a value to compare,
 * while a FileError is caught or expected directly. ffprobe gives a second opinion on written
 * files, apart from the reader.
 */
#include "audio/file/AudioFiles.h"
#include "audio/file/AudioFileWriter.h"
#include "audio/file/Decoder.h"

#include "support/TempStation.h"
#include "support/TestSignals.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

#include <cmath>

using namespace quorvane;
using namespace quorvane::test;
using namespace quorvane::audio;
using VoiceFX::FXError;

namespace {

// Sources are made at this rate and mostly read at it too, so frame numbers in the tests are
// source frames with no conversion between.
constexpr int kRate = 44100;

// The FXError an operation throws; fails the test when it throws something else or nothing.
template <typename F> std::optional<FXError> fxErrorOf(F&& operation)
{
    try {
        operation();
    } catch (const VoiceFX::Failure& failure) {
        return failure.error();
    } catch (const std::exception& e) {
        // ADD_FAILURE records the failure and carries on, so control still reaches the return
        // below.
        ADD_FAILURE() << "unexpected error: " << e.what();
    }
    // Reached when nothing was thrown and after an unexpected error. An empty optional equals no
    // FXError, so the caller's comparison fails as well.
    return std::nullopt;
}

// Index of the largest absolute sample. The strict comparison keeps the first of equal peaks, and
// an empty or silent list gives 0.
size_t peakIndex(const std::vector<float>& s)
{
    size_t best = 0;
    for (size_t i = 0; i < s.size(); ++i)
        if (std::fabs(s[i]) > std::fabs(s[best]))
            best = i;
    return best;
}

// ffprobe's view of the first audio stream: key=value lines.
QString probe(const QString& path)
{
    QProcess p;
    p.start("ffprobe", {"-v", "error", "-select_streams", "a:0", "-show_entries",
                        "stream=codec_name,profile,channels,sample_rate,bit_rate:format=format_name,duration",
                        "-of", "default=nw=1", path});
    // Blocks for at most 30 s. If ffprobe can't be started the text stays empty, and probeValue
    // then answers -1 for every key.
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Value of the first line that starts with the key and an equals sign, which keeps a key from
// matching a longer one. A missing key gives -1, and a value that is no number, such as N/A, gives
// 0.
double probeValue(const QString& info, const QString& key)
{
    for (const QString& line : info.split('\n'))
        if (line.startsWith(key + "="))
            return line.mid(key.size() + 1).toDouble();
    return -1;
}

class AudioFilesTest : public ::testing::Test {
protected:
    TempStation station;

    // 4 s of stereo: clicks on the left at 1 s and 2.5 s, a tone on the right.
    QString makeSource(const QString& extension, const QStringList& args = {})
    {
        const QString wav = station.path("source.wav");
        // EXPECT is used here because the ASSERT macros return without a value and so can't stand
        // in a function that returns a QString.
        EXPECT_TRUE(writeWav(
            wav, {signals::clicks(4.0, kRate, {44100, 110250}, 0.9f), signals::sine(300, 4.0, kRate)},
            kRate));
        // The WAV is the source for the other formats, so it is returned as it is and args go
        // unused.
        if (extension == "wav")
            return wav;
        const QString out = station.path("source." + extension);
        EXPECT_TRUE(convertWithFfmpeg(wav, out, args));
        return out;
    }
};

TEST_F(AudioFilesTest, WindowsStartAndEndOnTheirFrames)
{
    struct Case {
        const char* extension;
        QStringList args;
        long tolerance; // frames a click may move in the codec
    };
    const std::vector<Case> cases = {
        {"wav", {}, 0}, {"flac", {}, 0}, {"mp3", {"-b:a", "192k"}, 2}, {"m4a", {"-c:a", "aac"}, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.extension);
        const std::string path = makeSource(c.extension, c.args).toStdString();
        // A window from 0.5 s to 2 s: 66150 frames with the first click 22050 frames in.
        const auto window = AudioFiles::read(path, 0.5, 2.0, kRate);
        ASSERT_EQ(window.size(), 2u);
        EXPECT_EQ(window[0].size(), 66150u);
        EXPECT_EQ(window[1].size(), window[0].size());
        // The index is unsigned. Cast to long, a click one frame early gives a distance of 1
        // instead of wrapping to a huge number.
        EXPECT_LE(std::labs(long(peakIndex(window[0])) - 22050), c.tolerance);
        // An end of 0, or past the end, reads to the end; a negative start from the beginning.
        const auto tail = AudioFiles::read(path, 2.0, 0, kRate);
        // From 2 s to the end at 4 s is 88200 frames, and the second click sits at 110250 - 88200
        // = 22050.
        EXPECT_EQ(tail[0].size(), 88200u);
        EXPECT_LE(std::labs(long(peakIndex(tail[0])) - 22050), c.tolerance);
        EXPECT_EQ(AudioFiles::read(path, 2.0, 99, kRate)[0].size(), 88200u);
        const auto head = AudioFiles::read(path, -3, 1.5, kRate);
        // The start of -3 adds no frames: 1.5 s is 66150 frames, and the first click stays at its
        // own frame 44100.
        EXPECT_EQ(head[0].size(), 66150u);
        EXPECT_LE(std::labs(long(peakIndex(head[0])) - 44100), c.tolerance);
    }
}

TEST_F(AudioFilesTest, EmptyWindowsAreRefused)
{
    const std::string path = makeSource("wav").toStdString();
    // In order: no length, end before start, a start past the 4 s the file holds (the end of 0
    // means the file's end), and 1e-6 s, which is 0.0441 of a frame.
    for (const auto& window : {std::pair{2.0, 2.0}, {2.0, 1.0}, {5.0, 0.0}, {0.0, 1e-6}}) {
        const double start = window.first, end = window.second;
        SCOPED_TRACE(std::to_string(start) + " to " + std::to_string(end));
        EXPECT_EQ(fxErrorOf([&] { AudioFiles::read(path, start, end, kRate); }), FXError::empty);
    }
}

TEST_F(AudioFilesTest, ConvertsOnlyRatesMoreThanHalfAHertzAway)
{
    const QString wav = station.path("mono.wav");
    ASSERT_TRUE(writeWav(wav, {signals::clicks(2.0, kRate, {22050})}, kRate));
    // 44100.4 is only 0.4 Hz from the file's rate, so one second is still the file's own 44100
    // frames.
    const auto own = AudioFiles::read(wav.toStdString(), 0, 1, 44100.4);
    ASSERT_EQ(own.size(), 1u);
    EXPECT_EQ(own[0].size(), 44100u);
    const auto converted = AudioFiles::read(wav.toStdString(), 0, 1, 48000);
    ASSERT_EQ(converted.size(), 1u);
    EXPECT_EQ(converted[0].size(), 48000u);
    // The click at 0.5 s moves from frame 22050 to 22050 * 48000 / 44100 = 24000.
    EXPECT_EQ(peakIndex(converted[0]), 24000u);
    EXPECT_EQ(fxErrorOf([&] { AudioFiles::read(wav.toStdString(), 0, 1, -5); }), FXError::unreadable);
}

TEST_F(AudioFilesTest, LengthIsWhatDecodesNotWhatTheHeaderClaims)
{
    // A WAV cut short after writing: its header still promises 2 s.
    const QString wav = station.path("cut.wav");
    ASSERT_TRUE(writeWav(wav, {signals::sine(440, 2.0, kRate)}, kRate));
    QFile f(wav);
    // 44 bytes of header and 30000 mono frames of two bytes each stay, out of the 88200 frames
    // written.
    ASSERT_TRUE(f.resize(44 + 2 * 30000));
    EXPECT_EQ(AudioFiles::read(wav.toStdString(), 0, 0, kRate)[0].size(), 30000u);
}

TEST_F(AudioFilesTest, FilesThatAreNotAudioPassOnTheReadersReason)
{
    QFile text(station.path("notes.m4a"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("not audio at all");
    // QFile buffers what it writes, so the text has to be flushed by closing before the reader
    // opens the path.
    text.close();
    try {
        AudioFiles::read(text.fileName().toStdString(), 0, 0, kRate);
        FAIL() << "read a text file";
    } catch (const FileError& e) {
        EXPECT_STREQ(e.what(), "The file is not an audio file that can be read.");
    }
}

TEST_F(AudioFilesTest, AacRoundTripKeepsChannelsRateBitRateAndLength)
{
    struct Case {
        int channels;
        double bitRate;
    };
    // These bit rates are never passed in: writeAAC gets only samples, rate and path, so the
    // values check what it picks for one and two channels.
    for (const Case c : {Case{1, 128000}, Case{2, 192000}}) {
        SCOPED_TRACE(c.channels);
        ChannelSamples lists;
        for (int ch = 0; ch < c.channels; ++ch)
            lists.push_back(signals::sine(440 + 110 * ch, 5.0, kRate, -12));
        const QString out = station.path(QString("take%1.m4a").arg(c.channels));
        AudioFiles::writeAAC(lists, kRate, out.toStdString());
        const QString info = probe(out);
        EXPECT_TRUE(info.contains("codec_name=aac")) << info.toStdString();
        EXPECT_TRUE(info.contains("profile=LC")) << info.toStdString();
        EXPECT_TRUE(info.contains("format_name=mov,mp4,m4a")) << info.toStdString();
        EXPECT_EQ(probeValue(info, "channels"), c.channels);
        EXPECT_EQ(probeValue(info, "sample_rate"), kRate);
        EXPECT_NEAR(probeValue(info, "bit_rate"), c.bitRate, c.bitRate * 0.15);
        // 1 ms is about 44 frames, so the padding that fills up AAC's 1024-sample frames must not
        // count towards the duration.
        EXPECT_NEAR(probeValue(info, "duration"), 5.0, 0.001);

        const auto back = AudioFiles::read(out.toStdString(), 0, 0, kRate);
        ASSERT_EQ(int(back.size()), c.channels);
        EXPECT_EQ(back[0].size(), lists[0].size());
        // The range from 4410 to 200000 stays clear of both edges of the 220500 frames, so only
        // the steady tone is compared.
        EXPECT_NEAR(signals::rmsDB(back[0], 4410, 200000), signals::rmsDB(lists[0], 4410, 200000), 0.5);
    }
    // 10000 samples: one full chunk of 8192 frames and one of 1808.
    const QString small = station.path("small.m4a");
    AudioFiles::writeAAC({signals::sine(440, 10000.0 / kRate, kRate)}, kRate, small.toStdString());
    EXPECT_EQ(AudioFiles::read(small.toStdString(), 0, 0, kRate)[0].size(), 10000u);
}

TEST_F(AudioFilesTest, WritingRefusesEmptyAndUnequalListsAndWritesNothing)
{
    // Needed further down, where source.wav serves as a folder name that can't work.
    makeSource("wav");
    // No channel, one empty channel, an empty one beside a filled one, then lengths one frame
    // apart in both directions, so that a check against only the longer or only the shorter second
    // list would be noticed.
    const std::vector<ChannelSamples> refused = {{},
                                                 {{}},
                                                 {{}, {0.1f}},
                                                 {Samples(100, 0.1f), Samples(99, 0.1f)},
                                                 {Samples(100, 0.1f), Samples(101, 0.1f)}};
    for (size_t i = 0; i < refused.size(); ++i) {
        SCOPED_TRACE(i);
        const std::string m4a = station.path("refused.m4a").toStdString();
        const std::string caf = station.path("refused.caf").toStdString();
        EXPECT_EQ(fxErrorOf([&] { AudioFiles::writeAAC(refused[i], kRate, m4a); }), FXError::empty);
        EXPECT_EQ(fxErrorOf([&] { AudioFiles::writeCAF(refused[i], kRate, caf); }), FXError::empty);
        EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(m4a)));
        EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(caf)));
    }
    // source.wav is a plain file, so nothing can be created beneath it. This and the odd rate
    // below surface as FileError, unlike the refusals above.
    EXPECT_THROW(
        AudioFiles::writeAAC({Samples(100, 0.1f)}, kRate, station.path("source.wav/x.m4a").toStdString()),
        FileError);
    EXPECT_THROW(
        AudioFiles::writeAAC({Samples(100, 0.1f)}, 12345, station.path("odd-rate.m4a").toStdString()),
        FileError);
}

TEST_F(AudioFilesTest, CafHoldsTheExactFloats)
{
    const ChannelSamples lists = {signals::sine(1000, 0.5, 48000, -3),
                                  signals::clicks(0.5, 48000, {100, 2000}, -0.7f)};
    const QString caf = station.path("Cart - News 1700000000.caf");
    AudioFiles::writeCAF(lists, 48000, caf.toStdString());
    EXPECT_TRUE(probe(caf).contains("codec_name=pcm_f32le"));
    const auto back = AudioFiles::read(caf.toStdString(), 0, 0, 48000);
    ASSERT_EQ(back.size(), 2u);
    // Equality without a tolerance works because the file stores 32-bit floats and is read at its
    // own rate, with no conversion to change a sample.
    EXPECT_EQ(back, lists);
}

TEST_F(AudioFilesTest, WrittenTagsReadBackThroughTheDecoder)
{
    const Samples tone = signals::sine(440, 0.5, kRate, -12);
    const float* planes[2] = {tone.data(), tone.data()};
    for (const auto format : {AudioFileWriter::Format::Mpeg4Aac, AudioFileWriter::Format::CafFloat}) {
        const bool aac = format == AudioFileWriter::Format::Mpeg4Aac;
        SCOPED_TRACE(aac ? "m4a" : "caf");
        const std::string path = station.path(aac ? "tagged.m4a" : "tagged.caf").toStdString();
        // An empty text writes no tag at all.
        auto writer = AudioFileWriter::create(path, format, kRate, 2, 128000, nullptr,
                                              {{"Demo Song 1 – Ünïcode", "", "Demo Album 1"}});
        ASSERT_TRUE(writer);
        ASSERT_TRUE(writer->write(planes, int64_t(tone.size())));
        // The decoder opens the path while the writer is still alive, so finish must complete the
        // file by itself and not leave it to the destructor.
        ASSERT_TRUE(writer->finish());
        auto decoder = Decoder::open(path);
        ASSERT_TRUE(decoder);
        EXPECT_EQ(decoder->tag("title"), "Demo Song 1 – Ünïcode");
        EXPECT_EQ(decoder->tag("artist"), "");
        EXPECT_EQ(decoder->tag("album"), "Demo Album 1");
    }
}

} // namespace
