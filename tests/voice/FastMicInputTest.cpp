#include "audio/graph/Graph.h"
#include "voice/FastMicInput.h"
#include "voice/MicRing.h"
#include "voice/LiveLag.h"
#include "voice/MicRingNode.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

using namespace quorvane;
using namespace std::chrono_literals;

namespace {

// A writer and a reader on clocks of their own, stepped through time counted in the
// reader's frames: the writer delivers `fragment` frames every fragment / `drift` frames of
// time; the reader takes `burst` frames in 256-frame blocks of one render call, at times
// that wander by up to `jitter` frames. It counts what a listener would hear.
struct Exchange {
    int64_t fragment;
    int64_t burst;
    double drift;        // the writer's clock against the reader's
    int64_t jitter;      // how late a burst may come after its time
    double stallAt = -1; // when the writer is held up for kStallFrames (seconds; -1: never)
};

// A writer thread kept off the processor for 40 ms: what it records meanwhile comes at once.
constexpr int64_t kStallFrames = 1920;
// The ramp the writer writes counts modulo this, exactly as floats.
constexpr int64_t kWrap = int64_t(1) << 23;

struct Heard {
    int64_t silentBlocks = 0; // after the first second
    int64_t brokenSteps = 0;  // neighbours that are not consecutive samples (slips excepted)
    int64_t slips = 0;
    int64_t largestLag = 0;
    int64_t lastLag = 0;
};

Heard listen(const Exchange& e, double seconds)
{
    constexpr int64_t kBlock = 256;
    constexpr double kRate = 48000;
    MicRing ring;
    LiveLag reader(0);
    std::vector<float> fragment(size_t(e.fragment)), out(kBlock);
    uint64_t call = 0;
    double nextWrite = 0;
    int64_t bursts = 1;
    double nextRead = double(e.burst);
    uint32_t noise = 12345;
    float last = -1;
    Heard heard;
    for (double now = 0; now < seconds * kRate; now = std::min(nextWrite, nextRead)) {
        const double stallFrom = e.stallAt * kRate;
        const double writeAt =
            e.stallAt >= 0 && nextWrite >= stallFrom && nextWrite < stallFrom + kStallFrames
                ? stallFrom + kStallFrames
                : nextWrite;
        if (writeAt <= nextRead) {
            const int64_t from = ring.writePosition();
            for (int64_t i = 0; i < e.fragment; ++i)
                fragment[size_t(i)] = float((from + i) % kWrap);
            const auto at = std::chrono::steady_clock::time_point() +
                            std::chrono::microseconds(int64_t(writeAt / kRate * 1e6));
            ring.write(fragment.data(), e.fragment, at);
            nextWrite += double(e.fragment) / e.drift;
            continue;
        }
        ++call;
        for (int64_t done = 0; done < e.burst; done += kBlock) {
            const bool played = ring.read(reader, out.data(), kBlock, {call, e.burst});
            if (now < kRate)
                continue;
            if (!played) {
                ++heard.silentBlocks;
                continue;
            }
            for (int64_t i = 0; i < kBlock; ++i) {
                float step = out[size_t(i)] - last;
                if (step < 0)
                    step += float(kWrap);
                if (last >= 0 && step != 1.0f && !(step == 0.0f || step == 2.0f))
                    ++heard.brokenSteps;
                last = out[size_t(i)];
            }
            heard.largestLag = std::max(heard.largestLag, reader.lag());
        }
        // The server's requests keep to its clock, each a little late by chance.
        noise = noise * 1664525u + 1013904223u;
        nextRead = double(++bursts * e.burst) + (e.jitter ? double((noise >> 8) % uint32_t(e.jitter)) : 0.0);
    }
    heard.slips = reader.slips();
    heard.lastLag = reader.lag();
    return heard;
}

} // namespace

// Every output buffer against every input fragment: once the first second has taught the
// reader the bursts, not one block is silence and the voice runs on sample after sample; the
// lag stays within a burst, two fragments and the margin's growth.
TEST(MicRing, AReaderHearsEverySampleWhateverTheBurstsAndFragments)
{
    const Exchange cases[] = {
        {256, 256, 1.0, 0},     {256, 1024, 1.0, 0},  {256, 2048, 1.0, 0}, {256, 4096, 1.0, 0},
        {1024, 256, 1.0, 0},    {1024, 2048, 1.0, 0}, {441, 2048, 1.0, 0}, {256, 2048, 1.0, 300},
        {1024, 4096, 1.0, 600}, {256, 256, 1.0, 100},
    };
    for (const Exchange& e : cases) {
        SCOPED_TRACE(testing::Message()
                     << "fragment " << e.fragment << ", burst " << e.burst << ", jitter " << e.jitter);
        const Heard heard = listen(e, 6);
        EXPECT_EQ(heard.silentBlocks, 0);
        EXPECT_EQ(heard.brokenSteps, 0);
        EXPECT_EQ(heard.slips, 0) << "equal clocks need no slips";
        EXPECT_LE(heard.largestLag, e.burst + 2 * e.fragment + 2 * LiveLag::kMargin + 2 * e.jitter);
    }
}

// Clocks 200 parts per million apart (more than two sound cards drift): the reader slips
// single samples, never a block, and its lag stays put.
TEST(MicRing, DriftBetweenTheClocksIsAbsorbedByOneSampleSlips)
{
    for (const double drift : {1.0002, 0.9998}) {
        for (const int64_t burst : {256, 2048}) {
            SCOPED_TRACE(testing::Message() << "drift " << drift << ", burst " << burst);
            const Heard heard = listen({256, burst, drift, 0}, 120);
            EXPECT_EQ(heard.silentBlocks, 0);
            EXPECT_EQ(heard.brokenSteps, 0);
            // 200 ppm of two minutes at 48 kHz is 1152 samples to make up, less what the
            // lag's slack (a fragment and the margin) takes up before the first slip.
            EXPECT_GT(heard.slips, 1152 - 512 - 64);
            EXPECT_LT(heard.slips, 1152);
            EXPECT_LE(heard.largestLag, burst + 2 * 256 + 2 * LiveLag::kMargin);
        }
    }
}

// A writer held up once: the reader falls silent for it (nothing else is possible), comes
// back with a larger margin, and gives that latency back over the following minutes.
TEST(MicRing, AMarginGrownByOneHoldUpIsGivenBackWhileTheWriterKeepsTime)
{
    const Heard heard = listen({256, 1024, 1.0, 0, 5.0}, 900);
    EXPECT_GT(heard.silentBlocks, 0);
    EXPECT_EQ(heard.brokenSteps, 0);
    EXPECT_GT(heard.largestLag, 1024 + 2 * 256 + LiveLag::kMargin + kStallFrames / 2);
    EXPECT_EQ(heard.lastLag, 1024 + 2 * 256 + LiveLag::kMargin);
}

// A reader whose writer stops falls silent with the next block; one that finds the writer
// restarted (behind it) or so far ahead that the ring was lapped jumps to the write position.
TEST(MicRing, AReaderFallsSilentAtOnceWhenItsWriterStopsOrRestarts)
{
    MicRing ring;
    LiveLag reader(0);
    std::vector<float> block(256, 0.5f), out(256);
    uint64_t call = 0;
    int played = 0;
    for (int i = 0; i < 40; ++i) {
        ring.write(block.data(), 256);
        played += ring.read(reader, out.data(), 256, {++call, 256}) ? 1 : 0;
    }
    EXPECT_GE(played, 35);
    // Stopped: what is in hand plays out, then silence on the very next block that lacks one.
    const int64_t inHand = ring.writePosition() - reader.position();
    int stillPlaying = 0;
    while (ring.read(reader, out.data(), 256, {++call, 256}))
        ++stillPlaying;
    EXPECT_EQ(stillPlaying, inHand / 256);
    EXPECT_EQ(out[0], 0.0f);

    ring.restart();
    ring.write(block.data(), 256);
    EXPECT_FALSE(ring.read(reader, out.data(), 256, {++call, 256}));
    EXPECT_EQ(reader.position(), 256) << "at the restarted writer";

    for (int i = 0; i < 200; ++i)
        ring.write(block.data(), 256); // more than the ring holds
    EXPECT_FALSE(ring.read(reader, out.data(), 256, {++call, 256}));
    EXPECT_EQ(reader.position(), ring.writePosition());
}

TEST(MicRing, NewReaderStartsAtTheWritePositionAndTwoReadersEachGetEverySample)
{
    auto input = std::make_shared<FastMicInput>(nullptr);
    audio::Graph a(48000, 2, 128), b(48000, 1, 128);
    input->dsp().setGateAmount(0);
    std::vector<float> block(256);
    // 10240 frames before the readers exist, a fragment every 5 ms as a device hands them over.
    for (int i = 0; i < 40; ++i)
        input->ring()->write(block.data(), 256, std::chrono::steady_clock::time_point() + i * 5ms);
    MicRingNode* first = input->makeSourceNode(a);
    MicRingNode* second = input->makeSourceNode(b);
    a.connect(first, a.mainMixer());
    b.connect(second, b.mainMixer());
    std::vector<float> outA(256), outB(128);
    // A fresh reader has nothing yet: silence until the writer is a lag ahead.
    a.render(outA.data(), 128, audio::Graph::Mode::Offline);
    EXPECT_EQ(first->silentBlocks(), 1);
    for (int i = 0; i < 16; ++i) {
        for (float& s : block)
            s = 0.25f;
        input->pull(block.data(), 128);
        a.render(outA.data(), 128, audio::Graph::Mode::Offline);
        b.render(outB.data(), 128, audio::Graph::Mode::Offline);
    }
    // Each gathered the same lag (a block, twice the largest fragment and the margin) and
    // played from the block that had it in hand.
    EXPECT_EQ(first->lagFrames(), 128 + 2 * 256 + LiveLag::kMargin);
    EXPECT_EQ(second->silentBlocks(), first->lagFrames() / 128 - 1);
    EXPECT_EQ(first->silentBlocks(), second->silentBlocks() + 1);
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
// A reader held off its core long enough to be lapped plays silence, never stale samples.
TEST(MicRing, StressReadersSeeAnUnbrokenSequence)
{
    MicRing ring;
    std::atomic<bool> done{false};
    std::atomic<int64_t> faults{0};
    std::atomic<int64_t> checked{0};
    auto reader = [&] {
        LiveLag lag(ring.writePosition());
        std::vector<float> out(64);
        while (!done.load(std::memory_order_acquire)) {
            if (!ring.read(lag, out.data(), 64))
                continue;
            const int64_t first = lag.position() - 64;
            for (int i = 0; i < 64; ++i)
                if (out[size_t(i)] != float((first + i) % 1000003))
                    faults.fetch_add(1);
            checked.fetch_add(64);
        }
    };
    std::thread r1(reader), r2(reader);
    std::vector<float> block(96);
    for (int n = 0; n < 20000; ++n) {
        const int64_t from = ring.writePosition();
        for (int i = 0; i < 96; ++i)
            block[size_t(i)] = float((from + i) % 1000003);
        ring.write(block.data(), 96);
        // Paced like a device, so that the readers keep up most of the time.
        if (n % 8 == 0)
            std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
    done.store(true, std::memory_order_release);
    r1.join();
    r2.join();
    EXPECT_EQ(faults.load(), 0);
    // The reads were checked: a reader that skipped every block would pass the loop above.
    // (1.92 million samples are written; a reader catching up skips some by design.)
    EXPECT_GT(checked.load(), 200000);
}
