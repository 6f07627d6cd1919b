/*
 * Feeds a generated tone through the AAC encoder and judges the result from outside. A tone feed
 * hands PCM blocks to the encoder, whose packet callback either joins ADTS frames into a stream or
 * notes positions and counts. The joined streams are written to a temporary file and read back
 * with ffprobe or ffmpeg, so pitch and length are measured on decoded audio. Bit rates out of
 * range must give an error and no packets.
 */
#include "streaming/AACEncoder.h"
#include "FakeServers.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstring>

using namespace quorvane;

namespace {
/// Encodes blocks of a 1 kHz tone at the given input rates (one entry per block) and
/// returns the ADTS stream.
QByteArray encodeTone(AACEncoder& encoder, const std::vector<double>& blockRates, int channels = 2)
{
    // The callback keeps a reference to this local, so after the return the encoder must not
    // encode again until another callback is set.
    QByteArray stream;
    encoder.setOnPacket([&](const QByteArray& packet, int64_t) { stream += encoder.adts(packet); });
    test::ToneFeed feed;
    feed.addPcmSubscriber([&](const audio::Tap::Block& pcm) { encoder.encode(pcm); });
    for (double rate : blockRates)
        feed.push(1, rate, channels);
    return stream;
}

// Decodes the file to mono 32-bit float samples at the given rate. The result is empty when the
// tool fails, so callers check the size before they slice it.
std::vector<float> decodeMono(const QString& path, int rate)
{
    const auto raw = test::runTool(
        "ffmpeg", {"-v", "error", "-i", path, "-ac", "1", "-ar", QString::number(rate), "-f", "f32le", "-"});
    std::vector<float> out;
    if (!raw)
        return out;
    out.resize(size_t(raw->size()) / sizeof(float));
    std::memcpy(out.data(), raw->constData(), out.size() * sizeof(float));
    return out;
}
} // namespace

TEST(AACEncoder, MakesAnAdtsStreamThatFfprobeReadsAsAacLcAtThePitchPlayed)
{
    QTemporaryDir dir;
    AACEncoder encoder(128000, 48000);
    ASSERT_FALSE(encoder.error());
    // 70 blocks of 2048 frames are 143360 frames, or 2.99 s at 48 kHz.
    const QByteArray stream = encodeTone(encoder, std::vector<double>(70, 48000.0)); // about 3 s
    const QString path = dir.filePath("tone.aac");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(stream);
    f.close();

    const auto probe = test::runTool("ffprobe", {"-v", "error", "-show_entries",
                                                 "stream=codec_name,profile,sample_rate,channels", "-of",
                                                 "default=noprint_wrappers=1", path});
    ASSERT_TRUE(probe);
    EXPECT_TRUE(probe->contains("codec_name=aac")) << probe->constData();
    EXPECT_TRUE(probe->contains("profile=LC")) << probe->constData();
    EXPECT_TRUE(probe->contains("sample_rate=48000")) << probe->constData();
    EXPECT_TRUE(probe->contains("channels=2")) << probe->constData();

    const auto pcm = decodeMono(path, 48000);
    // More than two seconds must be there, as the slice below reaches up to sample 72000.
    ASSERT_GT(pcm.size(), 48000u * 2);
    // One second is measured from 0.5 s on, which keeps the start of the encoded stream out of the
    // frequency.
    const std::vector<float> middle(pcm.begin() + 24000, pcm.begin() + 24000 + 48000);
    EXPECT_NEAR(test::zeroCrossingFrequency(middle, 48000), 1000, 5);
}

TEST(AACEncoder, KeepsItsRateAndSpeedWhenTheInputRateChanges)
{
    // The output device moves from 44.1 to 48 kHz half way: the stream stays a 44.1 kHz
    // stream, the tone keeps its pitch and the length is what was played.
    QTemporaryDir dir;
    AACEncoder encoder(128000, 44100);
    // The two parts last about the same: 32 blocks at 44.1 kHz are 1.486 s and 35 blocks at 48 kHz
    // are 1.493 s.
    std::vector<double> rates(32, 44100.0);
    rates.insert(rates.end(), 35, 48000.0);
    const QByteArray stream = encodeTone(encoder, rates);
    // Every header names the encoder's rate (index 4).
    for (qsizetype i = 0; i + 7 <= stream.size();) {
        ASSERT_EQ(uchar(stream[i]), 0xFF);
        // The rate index is the four bits above the lowest two of the third byte: 0x50 >> 2 is
        // 0x14, and its low four bits give 4.
        ASSERT_EQ((uchar(stream[i + 2]) >> 2) & 0xF, 4);
        // The 13-bit frame length counts the header as well, so adding it lands on the next
        // header. It is spread over three bytes: 80 2F 5F gives 0 + 376 + 2 = 378, a packet of 371
        // bytes and its 7 header bytes.
        i += ((uchar(stream[i + 3]) & 3) << 11) | (uchar(stream[i + 4]) << 3) | (uchar(stream[i + 5]) >> 5);
    }
    const QString path = dir.filePath("moved.aac");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(stream);
    f.close();
    const auto pcm = decodeMono(path, 44100);
    const double played = 32 * 2048 / 44100.0 + 35 * 2048 / 48000.0;
    EXPECT_NEAR(pcm.size() / 44100.0, played, 0.1);
    // The windows run from 0.25 to 0.75 s after the start and from 0.75 to 0.25 s before the end.
    // Each lies inside its own half, clear of the change of rate near 1.49 s.
    const std::vector<float> before(pcm.begin() + 11025, pcm.begin() + 11025 + 22050);
    const std::vector<float> after(pcm.end() - 33075, pcm.end() - 11025);
    EXPECT_NEAR(test::zeroCrossingFrequency(before, 44100), 1000, 5);
    EXPECT_NEAR(test::zeroCrossingFrequency(after, 44100), 1000, 5);
}

TEST(AACEncoder, CountsFramePositionsAndMixesManyChannelsToStereo)
{
    AACEncoder encoder(96000, 48000);
    std::vector<int64_t> positions;
    encoder.setOnPacket([&](const QByteArray&, int64_t position) { positions.push_back(position); });
    test::ToneFeed feed;
    feed.addPcmSubscriber([&](const audio::Tap::Block& pcm) { encoder.encode(pcm); });
    feed.push(8, 48000, 6);
    ASSERT_GE(positions.size(), 2u);
    EXPECT_EQ(positions[0], 0);
    // Positions count samples per channel, and an AAC-LC frame holds 1024 of them.
    EXPECT_EQ(positions[1], 1024);
    EXPECT_EQ(encoder.channels(), 2);
}

TEST(AACEncoder, RefusesBitRatesOutsideItsRange)
{
    for (int64_t kbps : {int64_t(0), int64_t(-128), int64_t(7), int64_t(5000)}) {
        SCOPED_TRACE(kbps);
        AACEncoder encoder(kbps * 1000, 48000);
        ASSERT_TRUE(encoder.error());
        EXPECT_TRUE(encoder.error()->contains(QString::number(kbps)));
        int packets = 0;
        // A refused encoder is still fed, since a subscriber may go on handing it blocks; it must
        // stay silent.
        encoder.setOnPacket([&](const QByteArray&, int64_t) { ++packets; });
        test::ToneFeed feed;
        feed.addPcmSubscriber([&](const audio::Tap::Block& pcm) { encoder.encode(pcm); });
        feed.push(4, 48000);
        EXPECT_EQ(packets, 0);
    }
    EXPECT_FALSE(AACEncoder(320000, 44100).error());
    // A rate outside the ADTS table is never used as the stream's rate.
    EXPECT_EQ(AACEncoder(128000, 7350).sampleRate(), 48000);
}
