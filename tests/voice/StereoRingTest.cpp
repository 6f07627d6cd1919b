#include "voice/StereoRing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace quorvane;

namespace {

// Writes `frames` frames whose left sample k holds k and right -k.
void writeRamp(StereoRing& ring, int64_t& next, int64_t frames, bool mono = false, double rate = 48000)
{
    std::vector<float> l(static_cast<size_t>(frames)), r(static_cast<size_t>(frames));
    for (int64_t i = 0; i < frames; ++i) {
        l[size_t(i)] = float(next + i);
        r[size_t(i)] = -float(next + i);
    }
    ring.write(l.data(), mono ? nullptr : r.data(), frames, rate);
    if (std::abs(rate - 48000) < 1)
        next += frames;
}

} // namespace

TEST(StereoRing, PrimesThenPlaysAndGathersALargerLagAfterTheWriterCameLate)
{
    StereoRing ring;
    ring.reset(48000);
    int64_t next = 0;
    std::vector<float> l(256), r(256);
    // 512-frame blocks read 256 at a time: the lag is a read, two blocks and the margin (1536).
    for (int i = 0; i < 2; ++i) {
        writeRamp(ring, next, 512);
        EXPECT_FALSE(ring.read(l.data(), r.data(), 256));
    }
    writeRamp(ring, next, 512);
    ASSERT_TRUE(ring.read(l.data(), r.data(), 256));
    EXPECT_EQ(l[0], 0.0f);
    EXPECT_EQ(r[1], -1.0f);
    // Primed, it plays while one block is there.
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(ring.read(l.data(), r.data(), 256));
    EXPECT_FALSE(ring.read(l.data(), r.data(), 256)); // drained: the writer came late
    // The writer now delivers four blocks in one go, as the station does for one request of
    // a larger output buffer. The reader gathers the lag again, with two such deliveries in
    // it and the margin grown by a read, and starts exactly that far behind the writer.
    for (int i = 0; i < 2; ++i) {
        for (int b = 0; b < 4; ++b)
            writeRamp(ring, next, 512);
        EXPECT_FALSE(ring.read(l.data(), r.data(), 256));
    }
    for (int b = 0; b < 4; ++b)
        writeRamp(ring, next, 512);
    ASSERT_TRUE(ring.read(l.data(), r.data(), 256));
    EXPECT_EQ(l[0], float(next - (256 + 2 * 4 * 512 + 2 * LiveLag::kMargin)));
}

TEST(StereoRing, DropsBlocksOfAnotherRateAndPlaysMonoOnBothSides)
{
    StereoRing ring;
    ring.reset(48000);
    int64_t next = 0;
    writeRamp(ring, next, 512, false, 44100);
    writeRamp(ring, next, 512, false, 44100);
    std::vector<float> l(256), r(256);
    EXPECT_FALSE(ring.read(l.data(), r.data(), 256));
    EXPECT_EQ(next, 0);
    bool played = false;
    for (int i = 0; i < 8 && !played; ++i) {
        writeRamp(ring, next, 512, true);
        played = ring.read(l.data(), r.data(), 256);
    }
    ASSERT_TRUE(played);
    EXPECT_EQ(l[0], 0.0f);
    EXPECT_EQ(l[5], 5.0f);
    EXPECT_EQ(r[5], 5.0f);
}
