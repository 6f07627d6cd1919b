// Graphs pulled in real time by the null output: the clock it keeps, and wiring changes made
// on the main thread while a render thread runs (also a ThreadSanitizer target).
#include "MemorySource.h"
#include "audio/device/NullOutput.h"
#include "audio/graph/Graph.h"
#include "audio/graph/PlayerNode.h"
#include "audio/rt/RtAllocGuard.h"

#include <QTest>

#include <gtest/gtest.h>

#include <chrono>

using namespace quorvane;
using namespace quorvane::audio;

TEST(NullOutputTest, KeepsRealTimeWithinOnePercentOverTenSeconds)
{
    Graph graph(48000, 2, 256);
    NullOutput out(graph);
    ASSERT_TRUE(out.start());
    const auto t0 = std::chrono::steady_clock::now();
    const int64_t f0 = graph.framesRendered();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return std::chrono::steady_clock::now() - t0 >= std::chrono::seconds(10); }, 15000));
    const int64_t frames = graph.framesRendered() - f0;
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    out.stop();
    EXPECT_NEAR(double(frames) / 48000.0, seconds, seconds * 0.01);
    EXPECT_FALSE(out.isRunning());
}

TEST(NullOutputTest, WiringChangesWhileRenderingAreSafeAndAllocateNothingThere)
{
    // The main thread adds, connects, taps and removes nodes while the null output renders;
    // under ThreadSanitizer this proves the wiring hand-over, and the render thread must not
    // allocate at any point.
    Graph graph(48000, 2, 128);
    NullOutput out(graph);
    auto* bus = graph.add<MixerNode>();
    graph.connect(bus, graph.mainMixer());
    ASSERT_TRUE(out.start());
    const uint64_t before = RtAllocGuard::allocations();
    std::atomic<int64_t> tapped{0};
    for (int round = 0; round < 40; ++round) {
        auto* player = graph.add<PlayerNode>();
        ASSERT_TRUE(player->load(std::make_unique<test::MemorySource>(test::constantFrames(4800, 0.1f), 2)));
        ASSERT_TRUE(player->schedule(0, 4800));
        graph.connect(player, bus);
        player->play();
        Tap* tap = graph.installTap(player, 512);
        tap->subscribe([&](const Tap::Block& b) { tapped += b.frames; });
        const int64_t until = graph.framesRendered() + 1024;
        ASSERT_TRUE(QTest::qWaitFor([&] { return graph.framesRendered() >= until; }, 2000));
        player->setVolume(0.5f);
        if (round % 2)
            graph.removeTap(tap);
        graph.remove(player);
    }
    out.stop();
    EXPECT_EQ(RtAllocGuard::allocations() - before, 0u);
    EXPECT_GT(tapped.load(), 0);
}
