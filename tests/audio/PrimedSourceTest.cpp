// A source read ahead: a player's start from its held frames reads nothing from the file, and
// every segment, from the held start or elsewhere, plays the same frames as from the file.
#include "MemorySource.h"
#include "audio/graph/DecodeAhead.h"
#include "audio/graph/Graph.h"
#include "audio/graph/PlayerNode.h"
#include "audio/graph/PrimedSource.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>

using namespace quorvane;
using namespace quorvane::audio;

namespace {

constexpr int64_t kBlock = 256;

struct PrimedPlayer : testing::Test {
    Graph graph{48000, 2, int(kBlock)};
    PlayerNode* player = graph.add<PlayerNode>();
    test::MemorySource* file = nullptr;

    PrimedPlayer() { graph.connect(player, graph.mainMixer()); }

    /// A file of `frames` numbered frames, its frames from `start` read ahead.
    void loadPrimed(int64_t frames, int64_t start, int64_t held)
    {
        auto s = std::make_unique<test::MemorySource>(test::numberedFrames(frames), 2);
        file = s.get();
        auto primed = PrimedSource::prime(std::move(s), start, held);
        ASSERT_NE(primed.get(), file) << "the frames were read";
        ASSERT_TRUE(player->load(std::move(primed)));
    }
    /// The left channel of the next `frames` frames rendered (whole blocks).
    std::vector<float> left(int64_t frames)
    {
        const int64_t rendered = (frames + kBlock - 1) / kBlock * kBlock;
        std::vector<float> interleaved(size_t(rendered) * 2);
        graph.render(interleaved.data(), rendered, Graph::Mode::Offline);
        std::vector<float> l(static_cast<size_t>(frames));
        for (size_t i = 0; i < l.size(); ++i)
            l[i] = interleaved[2 * i];
        return l;
    }
    /// Plays the segment and checks that it is exactly frames start…start+count of the file.
    void expectSegment(int64_t start, int64_t count)
    {
        player->stop();
        ASSERT_TRUE(player->schedule(start, count));
        player->play();
        const std::vector<float> l = left(count + kBlock);
        for (int64_t i = 0; i < count; ++i)
            if (l[size_t(i)] != float(start + i + 1)) {
                ADD_FAILURE() << "frame " << i << " of the segment is " << l[size_t(i)];
                return;
            }
        EXPECT_EQ(l[size_t(count)], 0.0f) << "one past the end";
        EXPECT_EQ(player->underruns(), 0);
    }
};

} // namespace

TEST_F(PrimedPlayer, AStartFromTheHeldFramesReadsNothingFromTheFile)
{
    const int64_t preroll = DecodeAhead::prerollFrames(graph.sampleRate());
    loadPrimed(200000, 1000, preroll);
    // Whatever asks the file for a frame past the held ones waits at this gate, so a start
    // that read the file would not come back.
    file->gateFrame = 1000 + preroll;
    file->gateOpen.store(false);
    auto scheduled = std::async(std::launch::async, [this] { return player->schedule(1000, 100000); });
    if (scheduled.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
        file->openGate();
        ADD_FAILURE() << "the start read the file";
    }
    ASSERT_TRUE(scheduled.get());
    player->play();
    const std::vector<float> first = left(kBlock);
    EXPECT_EQ(first[0], 1001.0f) << "sound from the first block";
    file->openGate();
    const std::vector<float> rest = left(100000 - kBlock + kBlock);
    EXPECT_EQ(rest[0], float(1001 + kBlock));
    EXPECT_EQ(rest[size_t(100000 - kBlock - 1)], 101000.0f) << "the reader goes on past the held frames";
    EXPECT_EQ(rest[size_t(100000 - kBlock)], 0.0f);
    EXPECT_EQ(player->underruns(), 0);
}

TEST_F(PrimedPlayer, EverySegmentPlaysTheFilesOwnFrames)
{
    loadPrimed(120000, 0, 5000);
    struct Case {
        const char* name;
        int64_t start, count;
    } cases[] = {
        {"from the held start, past the held frames", 0, 20000},
        {"again, after the reader moved the file on", 0, 30000},
        {"from inside the held frames", 2500, 10000},
        {"within the held frames only", 100, 1000},
        {"from elsewhere in the file", 60000, 20000},
        {"and back to the held start", 0, 8000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expectSegment(c.start, c.count);
    }
}

TEST_F(PrimedPlayer, AFileThatEndsWithinTheHeldFramesEndsThere)
{
    loadPrimed(3000, 0, 5000);
    for (int press = 0; press < 2; ++press) {
        SCOPED_TRACE(press);
        player->stop();
        ASSERT_TRUE(player->schedule(0, INT64_MAX));
        player->play();
        const std::vector<float> l = left(4096);
        EXPECT_EQ(l[2999], 3000.0f);
        EXPECT_EQ(l[3000], 0.0f);
        EXPECT_TRUE(player->segmentFinished()) << "the end, not a read fault or an underrun";
        EXPECT_EQ(player->underruns(), 0);
    }
}

TEST(PrimedSourceTest, WhatCannotBeReadComesBackAsItWas)
{
    struct Case {
        const char* name;
        int64_t start;
        int64_t failAt;
    } cases[] = {{"a start past the end", 5000, INT64_MAX}, {"a read fault at the start", 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto s = std::make_unique<test::MemorySource>(test::numberedFrames(1000), 2);
        s->failAt = c.failAt;
        FrameSource* raw = s.get();
        EXPECT_EQ(PrimedSource::prime(std::move(s), c.start, 500).get(), raw);
    }
}
