// The render graph driven offline: wiring, volumes and their glide, effects and bypass, taps,
// and the proof that a render allocates nothing.
#include "MemorySource.h"
#include "audio/device/OfflineOutput.h"
#include "audio/graph/EffectNode.h"
#include "audio/graph/Graph.h"
#include "audio/graph/PlayerNode.h"
#include "audio/graph/SourceNode.h"
#include "audio/rt/RtAllocGuard.h"

#include <gtest/gtest.h>

#include <cmath>
#include <mutex>

using namespace quorvane;
using namespace quorvane::audio;

namespace {

/// A node that plays one constant value on every channel.
class ConstantNode : public Node {
public:
    explicit ConstantNode(float value) : m_value(value) {}

protected:
    void process(std::span<Node* const>, int frames) override
    {
        for (int c = 0; c < channels(); ++c)
            std::fill_n(outputBuffer().channel(c), frames, m_value);
    }

private:
    float m_value;
};

/// An effect that multiplies by a factor and adds a tiny offset, so bypass can be told apart
/// bit for bit.
class ScaleUnit : public EffectUnit {
public:
    void prepare(double, int, int) override {}
    void process(float* const* ch, int channels, int frames) override
    {
        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < frames; ++i)
                ch[c][i] = ch[c][i] * 0.5f + 1e-7f;
    }
};

} // namespace

TEST(GraphTest, MixerSumsInputsAtTheirVolumesAndItsOutputVolume)
{
    Graph graph(48000, 2, 64);
    OfflineOutput out(graph);
    auto* a = graph.add<ConstantNode>(0.5f);
    auto* b = graph.add<ConstantNode>(0.25f);
    auto* bus = graph.add<MixerNode>();
    ASSERT_TRUE(graph.connect(a, bus));
    ASSERT_TRUE(graph.connect(b, bus));
    ASSERT_TRUE(graph.connect(bus, graph.mainMixer()));
    b->setVolume(0.0f);
    out.render(256); // let the glides settle

    struct Case {
        float volumeA, volumeB, busVolume, expected;
    };
    for (const Case& c :
         {Case{1, 1, 1, 0.75f}, Case{1, 0, 1, 0.5f}, Case{0.5f, 1, 0.5f, 0.25f}, Case{0, 0, 1, 0}}) {
        SCOPED_TRACE(testing::Message() << c.volumeA << " " << c.volumeB << " " << c.busVolume);
        a->setVolume(c.volumeA);
        b->setVolume(c.volumeB);
        bus->setVolume(c.busVolume);
        out.render(128);
        const auto ch = out.renderChannels(64);
        EXPECT_NEAR(ch[0][0], c.expected, 1e-6);
        EXPECT_NEAR(ch[1][63], c.expected, 1e-6);
    }
}

TEST(GraphTest, VolumeChangeGlidesOverOneBlock)
{
    Graph graph(48000, 1, 100);
    OfflineOutput out(graph);
    auto* a = graph.add<ConstantNode>(1.0f);
    graph.connect(a, graph.mainMixer());
    out.render(100);
    a->setVolume(0.0f);
    const auto ch = out.renderChannels(200);
    // A straight line from 1 down to 0 across the first block, then silence.
    EXPECT_NEAR(ch[0][0], 0.99f, 1e-5);
    EXPECT_NEAR(ch[0][49], 0.5f, 1e-5);
    EXPECT_NEAR(ch[0][99], 0.0f, 1e-6);
    for (int i = 1; i < 100; ++i)
        ASSERT_LT(ch[0][size_t(i)], ch[0][size_t(i - 1)]);
    EXPECT_EQ(ch[0][150], 0.0f);
}

TEST(GraphTest, RefusesLoopsAndLinksIntoSources)
{
    Graph graph;
    auto* a = graph.add<ConstantNode>(1.0f);
    auto* m1 = graph.add<MixerNode>();
    auto* m2 = graph.add<MixerNode>();
    EXPECT_TRUE(graph.connect(m1, m2));
    EXPECT_FALSE(graph.connect(m2, m1));
    EXPECT_FALSE(graph.connect(m1, m1));
    EXPECT_FALSE(graph.connect(m1, a)) << "a source takes no input";
    Graph other;
    EXPECT_FALSE(graph.connect(other.mainMixer(), m1));
}

TEST(GraphTest, OnlyNodesFeedingTheMainMixerAreRenderedAndRemovedNodesFallSilent)
{
    Graph graph(48000, 2, 64);
    OfflineOutput out(graph);
    auto* a = graph.add<ConstantNode>(0.5f);
    auto* fx = graph.add<EffectNode>(std::make_unique<ScaleUnit>());
    graph.connect(a, fx);
    EXPECT_EQ(out.render(64)[0], 0.0f) << "not connected to the output yet";
    graph.connect(fx, graph.mainMixer());
    EXPECT_NEAR(out.render(64)[0], 0.25f, 1e-6);
    graph.remove(a);
    EXPECT_EQ(out.render(64)[0], 0.0f);
    EXPECT_TRUE(graph.inputsOf(fx).empty());
}

TEST(GraphTest, EffectBypassIsBitExact)
{
    Graph graph(44100, 2, 128);
    OfflineOutput out(graph);
    auto ring = std::make_shared<SampleRing>(2, 1 << 14);
    std::vector<float> noise(2 * 4096);
    uint32_t x = 12345;
    for (float& v : noise) {
        x = x * 1664525u + 1013904223u;
        v = float(int32_t(x)) / 2147483648.0f;
    }
    auto* source = graph.add<SourceNode>(ring);
    auto* fx = graph.add<EffectNode>(std::make_unique<ScaleUnit>());
    graph.connect(source, fx);
    graph.connect(fx, graph.mainMixer());
    fx->setBypass(true);
    ring->write(noise.data(), 2048);
    const std::vector<float> bypassed = out.render(2048);
    ASSERT_EQ(bypassed.size(), noise.size() / 2);
    EXPECT_TRUE(std::equal(bypassed.begin(), bypassed.end(), noise.begin()));

    fx->setBypass(false);
    ring->write(noise.data() + 4096, 2048);
    const std::vector<float> processed = out.render(2048);
    EXPECT_EQ(processed[10], noise[4096 + 10] * 0.5f + 1e-7f);
}

TEST(GraphTest, TapDeliversExactBlocksOfTheAskedSize)
{
    // Render blocks of 256 are cut into tap blocks of 2048, 1024 and 512; each delivered block
    // holds exactly the frames the output played at that place.
    Graph graph(48000, 2, 256);
    OfflineOutput out(graph);
    auto* player = graph.add<PlayerNode>();
    graph.connect(player, graph.mainMixer());
    ASSERT_TRUE(player->load(std::make_unique<test::MemorySource>(test::numberedFrames(20000), 2)));
    ASSERT_TRUE(player->schedule(0, 20000));
    player->play();

    for (int size : {2048, 1024, 512}) {
        SCOPED_TRACE(size);
        Tap* tap = graph.installTap(player, size);
        std::vector<std::pair<int64_t, float>> blocks; // first frame, its left sample
        std::mutex lock;
        bool wellFormed = true;
        tap->subscribe([&](const Tap::Block& b) {
            std::lock_guard guard(lock);
            blocks.emplace_back(b.firstFrame, b.channels[0][0]);
            wellFormed = wellFormed && b.frames == size && b.channelCount == 2 &&
                         b.channels[1][size - 1] == -b.channels[0][size - 1] &&
                         b.channels[0][size - 1] == b.channels[0][0] + float(size - 1);
        });
        // Renders are whole blocks here, so the next block starts at this frame.
        const float firstValue = float(graph.framesRendered() + 1);
        out.render(5120);
        std::lock_guard guard(lock);
        ASSERT_EQ(blocks.size(), size_t(5120 / size));
        EXPECT_TRUE(wellFormed);
        for (size_t k = 0; k < blocks.size(); ++k) {
            EXPECT_EQ(blocks[k].first, int64_t(k) * size);
            EXPECT_EQ(blocks[k].second, firstValue + float(k * size));
        }
        graph.removeTap(tap);
    }
    player->stop();
}

TEST(GraphTest, RenderAllocatesNothing)
{
    // A station-like graph: two playing decks into buses, a program mixer, an effect, a
    // source fed from a ring, taps on the way; several seconds of rendering and a volume
    // change must not touch the heap on the render thread.
    Graph graph(48000, 2, 256);
    OfflineOutput out(graph);
    auto* program = graph.add<MixerNode>();
    auto* fx = graph.add<EffectNode>(std::make_unique<ScaleUnit>());
    auto ring = std::make_shared<SampleRing>(1, 1 << 16);
    auto* mic = graph.add<SourceNode>(ring, 512);
    std::vector<PlayerNode*> decks;
    for (int d = 0; d < 2; ++d) {
        auto* bus = graph.add<MixerNode>();
        auto* deck = graph.add<PlayerNode>();
        graph.connect(deck, bus);
        graph.connect(bus, program);
        graph.installTap(bus, 1024)->subscribe([](const Tap::Block&) {});
        ASSERT_TRUE(deck->load(std::make_unique<test::MemorySource>(test::numberedFrames(48000 * 4), 2)));
        ASSERT_TRUE(deck->schedule(1000 * d, 48000 * 3));
        deck->play();
        decks.push_back(deck);
    }
    graph.connect(program, fx);
    graph.connect(fx, graph.mainMixer());
    graph.connect(mic, graph.mainMixer());
    graph.installTap(graph.mainMixer(), 2048)->subscribe([](const Tap::Block&) {});

    std::vector<float> buffer(2 * 48000);
    const std::vector<float> voice(4800, 0.1f);
    out.render(buffer.data(), 256); // the first block picks up the wiring
    const uint64_t before = RtAllocGuard::allocations();
    for (int second = 0; second < 4; ++second) {
        ring->write(voice.data(), int64_t(voice.size()));
        decks[0]->setVolume(second % 2 ? 1.0f : 0.3f);
        out.render(buffer.data(), 48000);
    }
    EXPECT_EQ(RtAllocGuard::allocations() - before, 0u);
    EXPECT_TRUE(decks[0]->segmentFinished());

    // The hook itself works: an allocation inside a marked render is counted.
    {
        static void* volatile kept;
        RtAllocGuard::Scope scope;
        kept = ::operator new(16);
        ::operator delete(kept);
    }
    EXPECT_EQ(RtAllocGuard::allocations() - before, 1u);
    for (auto* deck : decks)
        deck->stop();
}

TEST(GraphTest, SourceNodePlaysARingWholeBlocksOnlyAndNeverLagsBehind)
{
    Graph graph(48000, 2, 100);
    OfflineOutput out(graph);
    auto ring = std::make_shared<SampleRing>(1, 4096); // a mono voice
    auto* voice = graph.add<SourceNode>(ring, 200);
    graph.connect(voice, graph.mainMixer());
    std::vector<float> frames(1000);
    for (size_t i = 0; i < frames.size(); ++i)
        frames[i] = float(i + 1);

    ring->write(frames.data(), 150);
    auto ch = out.renderChannels(200);
    EXPECT_EQ(ch[0][0], 1.0f);
    EXPECT_EQ(ch[1][99], 100.0f) << "a mono ring is heard on every channel";
    EXPECT_EQ(ch[0][100], 0.0f) << "50 frames are less than a block: silence";
    EXPECT_EQ(ring->readable(), 50) << "and they stay for the next block";
    EXPECT_EQ(voice->underruns(), 1);

    // The writer runs far ahead: the node skips to within its lag of the newest frame.
    ring->write(frames.data() + 150, 850);
    ch = out.renderChannels(100);
    EXPECT_EQ(ch[0][0], float(1000 - 200 - 100 + 1));
    EXPECT_EQ(ring->readable(), 200);
}
