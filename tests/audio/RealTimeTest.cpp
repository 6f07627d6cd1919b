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
#include <thread>

using namespace quorvane;
using namespace quorvane::audio;

namespace {
using Clock = std::chrono::steady_clock;

/// A node that, once armed, holds the render thread for a while: a machine so loaded that
/// the output's thread does not run.
class StallNode final : public Node {
public:
    std::atomic<int> stallMs{0};

protected:
    void process(std::span<Node* const>, int frames) override
    {
        if (const int ms = stallMs.exchange(0))
            std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        outputBuffer().clear(frames);
    }
};

/// Frames a real-time output owes `since` a moment before it started.
int64_t framesDue(Clock::time_point since, double rate)
{
    return int64_t(std::chrono::duration<double>(Clock::now() - since).count() * rate);
}

/// Waits until the output is within `slack` seconds of real time; a loaded machine may hold
/// it back at any single moment, but it must get there.
bool catchesUp(const Graph& graph, Clock::time_point since, double slack, int timeoutMs)
{
    return QTest::qWaitFor(
        [&] {
            return graph.framesRendered() >=
                   framesDue(since, graph.sampleRate()) - int64_t(slack * graph.sampleRate());
        },
        timeoutMs);
}
} // namespace

TEST(NullOutputTest, KeepsRealTimeNeverAheadAndCatchesUpAfterAStall)
{
    // Judged by the frames rendered against the clock, with bounds that hold on a loaded
    // machine: the output never runs ahead of real time by more than the block it is
    // rendering, and after any hold-up (here a render held for 1.5 s) it renders what it
    // owes until it is on time again, instead of starting to count afresh and losing it.
    Graph graph(48000, 2, 256);
    auto* stall = graph.add<StallNode>();
    graph.connect(stall, graph.mainMixer());
    NullOutput out(graph);
    const Clock::time_point t0 = Clock::now();
    ASSERT_TRUE(out.start());
    const auto notAhead = [&] {
        const int64_t rendered = graph.framesRendered();
        return rendered <= framesDue(t0, 48000) + graph.blockFrames();
    };

    ASSERT_TRUE(QTest::qWaitFor([&] { return Clock::now() - t0 >= std::chrono::seconds(2); }, 5000));
    EXPECT_TRUE(notAhead());
    EXPECT_TRUE(catchesUp(graph, t0, 0.1, 5000)) << "the output keeps real time";

    stall->stallMs = 1500;
    ASSERT_TRUE(QTest::qWaitFor([&] { return stall->stallMs.load() == 0; }, 5000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return Clock::now() - t0 >= std::chrono::seconds(5); }, 8000));
    EXPECT_TRUE(notAhead());
    EXPECT_TRUE(catchesUp(graph, t0, 0.1, 5000)) << "the frames owed after a stall are rendered";
    EXPECT_TRUE(notAhead());
    out.stop();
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
