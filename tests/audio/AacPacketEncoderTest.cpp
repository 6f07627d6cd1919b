/*
 * Checks an AAC packet encoder from both sides: settings it can't serve make create return nothing
 * and leave a reason in the error string, while a good encoder takes input whose rate, channel
 * count and layout change midway. Packets come out through a callback during the encode calls and
 * during finish, so one collector is passed to all three and its positions and bytes are judged at
 * the end.
 */
#include "audio/file/AacPacketEncoder.h"

#include "support/TestSignals.h"

#include <gtest/gtest.h>

using namespace quorvane;
using namespace quorvane::test;
using audio::AacPacketEncoder;

namespace {

TEST(AacPacketEncoderTest, RefusesWhatAacCannotCarryWithAReason)
{
    struct Case {
        int rate;
        int channels;
        int64_t bitRate;
        const char* reasonHolds;
    };
    // The limits depend on the format: 128000 bit/s is refused here for 8000 Hz mono, yet the next
    // test uses it at 44100 Hz stereo.
    const std::vector<Case> cases = {
        {44100, 2, 0, "outside what AAC carries"},       {44100, 2, 4000, "outside what AAC carries"},
        {44100, 2, 2000000, "outside what AAC carries"}, {8000, 1, 128000, "outside what AAC carries"},
        {12345, 2, 128000, "refused 12345 Hz"},          {44100, 0, 128000, "cannot carry 0 channels"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.rate) + " Hz " + std::to_string(c.bitRate));
        std::string error;
        EXPECT_FALSE(AacPacketEncoder::create(c.rate, c.channels, c.bitRate, &error));
        EXPECT_NE(error.find(c.reasonHolds), std::string::npos) << error;
    }
}

TEST(AacPacketEncoderTest, AChangeOfInputRateKeepsTheStreamsSpeed)
{
    std::string error;
    auto encoder = AacPacketEncoder::create(44100, 2, 128000, &error);
    ASSERT_TRUE(encoder) << error;
    std::vector<int64_t> positions;
    int64_t bytes = 0;
    auto collect = [&](const AacPacketEncoder::Packet& p) {
        positions.push_back(p.position);
        bytes += p.size;
    };
    // One second at 44.1 kHz stereo, one second at 48 kHz mono, interleaved and planar.
    const Samples tone = signals::sine(440, 1.0, 44100);
    std::vector<float> interleaved;
    for (float s : tone)
        interleaved.insert(interleaved.end(), {s, s});
    ASSERT_TRUE(encoder->encodeInterleaved(interleaved.data(), 44100, 44100, 2, collect, &error)) << error;
    const Samples tone48 = signals::sine(440, 1.0, 48000);
    const float* planes[] = {tone48.data()};
    ASSERT_TRUE(encoder->encodePlanar(planes, 48000, 48000, 1, collect, &error)) << error;
    ASSERT_TRUE(encoder->finish(collect, &error)) << error;

    // Two seconds at the output rate, plus the priming packet and the last partial one.
    ASSERT_FALSE(positions.empty());
    EXPECT_EQ(positions.front(), -encoder->encoderDelay());
    // Each packet starts one frame size after the last, so neither the switch of input nor the
    // flush may leave a gap or an overlap.
    for (size_t i = 1; i < positions.size(); ++i)
        ASSERT_EQ(positions[i] - positions[i - 1], AacPacketEncoder::kFrameSize);
    const int64_t covered = positions.back() + AacPacketEncoder::kFrameSize;
    // One second of each input gives 44100 + 44100 frames. Without conversion the 48 kHz part
    // would make it 92100.
    EXPECT_NEAR(double(covered), 88200, AacPacketEncoder::kFrameSize);
    // Bytes over two seconds become bits per second, with room from 108800 to 147200.
    EXPECT_NEAR(bytes * 8 / 2.0, 128000, 128000 * 0.15);
    EXPECT_FALSE(encoder->audioSpecificConfig().empty());
}

} // namespace
