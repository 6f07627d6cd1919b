#include "audio/graph/Graph.h"
#include "voice/FastMicInput.h"
#include "voice/MicRing.h"
#include "voice/MicRingNode.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

using namespace quorvane;

namespace {

// Writes a counting ramp (sample k holds k), so a read shows which positions it played.
void writeRamp(MicRing& ring, int64_t frames)
{
    std::vector<float> block(static_cast<size_t>(frames));
    const int64_t from = ring.writePosition();
    for (int64_t i = 0; i < frames; ++i)
        block[size_t(i)] = float(from + i);
    ring.write(block.data(), frames);
}

struct ReadCase {
    const char* name;
    int64_t written;  // write position when the reader reads
    int64_t behind;   // how far the reader's position trails it (negative: ahead)
    int64_t asked;
    bool plays;
    int64_t firstPlayed;   // when it plays
    int64_t positionAfter; // the reader's position after the read
};

} // namespace

TEST(MicRing, ReaderRules)
{
    const ReadCase cases[] = {
        {"close behind waits as silence", 10000, 100, 128, false, 0, 9900},
        {"exactly a block behind plays it", 10000, 128, 128, true, 9872, 10000},
        {"512 beyond the block still plays in order", 10000, 128 + 512, 128, true, 9360, 9488},
        {"beyond 512 skips to trail by the lag", 10000, 128 + 513, 128, true, 10000 - 128 - 256, 10000 - 256},
        {"far behind skips as well", 20000, 5000, 256, true, 20000 - 256 - 256, 20000 - 256},
        {"ahead of the writer (a restart) jumps there", 1000, -49000, 128, false, 0, 1000},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.name);
        MicRing ring;
        writeRamp(ring, c.written);
        int64_t position = c.written - c.behind;
        std::vector<float> out(size_t(c.asked), -1.0f);
        EXPECT_EQ(ring.read(&position, out.data(), c.asked), c.plays);
        EXPECT_EQ(position, c.positionAfter);
        for (int64_t i = 0; i < c.asked; ++i)
            ASSERT_EQ(out[size_t(i)], c.plays ? float(c.firstPlayed + i) : 0.0f)
                << "sample " << i;
    }
}

TEST(MicRing, NewReaderStartsAtTheWritePositionAndTwoReadersEachGetEverySample)
{
    auto input = std::make_shared<FastMicInput>(nullptr);
    audio::Graph a(48000, 2, 128), b(48000, 1, 128);
    input->dsp().setGateAmount(0);
    std::vector<float> block(256);
    for (int i = 0; i < 40; ++i) { // 10240 frames before the readers exist
        for (float& s : block)
            s = 0.5f;
        input->pull(block.data(), 256);
    }
    MicRingNode* first = input->makeSourceNode(a);
    MicRingNode* second = input->makeSourceNode(b);
    a.connect(first, a.mainMixer());
    b.connect(second, b.mainMixer());
    std::vector<float> outA(256), outB(128);
    // A fresh reader has nothing yet: silence until the writer is a block ahead.
    a.render(outA.data(), 128, audio::Graph::Mode::Offline);
    EXPECT_EQ(first->silentBlocks(), 1);
    for (int i = 0; i < 8; ++i) {
        for (float& s : block)
            s = 0.25f;
        input->pull(block.data(), 128);
        a.render(outA.data(), 128, audio::Graph::Mode::Offline);
        b.render(outB.data(), 128, audio::Graph::Mode::Offline);
    }
    EXPECT_EQ(first->silentBlocks(), 1);
    EXPECT_EQ(second->silentBlocks(), 0);
    // Both channels of the stereo reader and the mono reader carry the same voice.
    EXPECT_NEAR(outA[0], outA[1], 1e-6f);
    EXPECT_GT(outA[0], 0.1f);
    EXPECT_NEAR(outB[0], outA[0], 1e-6f);
}

TEST(FastMicInput, BlocksOfNothingOrTooLargeChangeNothing)
{
    FastMicInput input(nullptr);
    std::vector<float> big(FastMicInput::kLargestBlock + 1, 0.9f);
    input.pull(big.data(), 0);
    input.pull(big.data(), int64_t(big.size()));
    EXPECT_EQ(input.ring()->writePosition(), 0);
    EXPECT_EQ(input.takePeak(), 0.0f);
    input.pull(big.data(), FastMicInput::kLargestBlock);
    EXPECT_EQ(input.ring()->writePosition(), FastMicInput::kLargestBlock);
}

TEST(FastMicInput, WithoutADeviceItSaysSoAndStartIsRefused)
{
    FastMicInput input([](double, FastMicInput::BlockHandler, std::string* error) {
        *error = "No microphone found — check the input device in the sound settings.";
        return std::unique_ptr<FastMicInput::Device>();
    });
    std::string error;
    EXPECT_FALSE(input.prepare(48000, &error));
    EXPECT_EQ(error, "No microphone found — check the input device in the sound settings.");
    EXPECT_FALSE(input.start(&error));
    EXPECT_EQ(error, "Couldn't open the microphone (not prepared, error -1).");
}

// One writer and two readers on their own threads: every sample a reader plays is the one
// written at that position, in order (a torn or reordered read shows as a broken sequence).
TEST(MicRing, StressReadersSeeAnUnbrokenSequence)
{
    MicRing ring;
    std::atomic<bool> done{false};
    std::atomic<int> faults{0};
    auto reader = [&] {
        int64_t position = ring.writePosition();
        std::vector<float> out(64);
        while (!done.load(std::memory_order_acquire)) {
            if (!ring.read(&position, out.data(), 64))
                continue;
            const int64_t first = position - 64;
            // A reader held off its core long enough to be lapped has read overwritten
            // samples by design (the writer never waits); only reads that were not lapped count.
            if (ring.writePosition() - first >= MicRing::kFrames)
                continue;
            for (int i = 0; i < 64; ++i)
                if (out[size_t(i)] != float((first + i) % 1000003))
                    faults.fetch_add(1);
        }
    };
    std::thread r1(reader), r2(reader);
    std::vector<float> block(96);
    for (int n = 0; n < 20000; ++n) {
        const int64_t from = ring.writePosition();
        for (int i = 0; i < 96; ++i)
            block[size_t(i)] = float((from + i) % 1000003);
        ring.write(block.data(), 96);
        // Paced like a device, so a reader is never lapped while it copies a block.
        if (n % 8 == 0)
            std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
    done.store(true, std::memory_order_release);
    r1.join();
    r2.join();
    EXPECT_EQ(faults.load(), 0);
}
