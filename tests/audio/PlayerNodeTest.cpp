// The player: sample-exact segments, its render position, transport, and what happens when
// the material can't be read or the reader falls behind.
#include "MemorySource.h"
#include "support/TempStation.h"
#include "support/TestSignals.h"
#include "audio/device/OfflineOutput.h"
#include "audio/graph/DecodeAhead.h"
#include "audio/graph/Graph.h"
#include "audio/graph/PlayerNode.h"

#include <QFile>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <future>

using namespace quorvane;
using namespace quorvane::audio;

namespace {

struct PlayerFixture : testing::Test {
    Graph graph{48000, 2, 256};
    PlayerNode* player = graph.add<PlayerNode>();
    test::MemorySource* source = nullptr;

    PlayerFixture() { graph.connect(player, graph.mainMixer()); }

    void load(int64_t frames)
    {
        auto s = std::make_unique<test::MemorySource>(test::numberedFrames(frames), 2);
        source = s.get();
        ASSERT_TRUE(player->load(std::move(s)));
    }
    /// Whole blocks, so that every render starts on a block edge and a command sent before it
    /// takes effect on its first frame.
    int64_t blocks(int64_t frames) const { return (frames + 255) / 256 * 256; }
    /// Left channel of the first `frames` frames of the next blocks(frames) rendered.
    std::vector<float> left(int64_t frames, Graph::Mode mode = Graph::Mode::Offline)
    {
        std::vector<float> interleaved(size_t(blocks(frames)) * 2);
        graph.render(interleaved.data(), blocks(frames), mode);
        std::vector<float> l(static_cast<size_t>(frames));
        for (size_t i = 0; i < l.size(); ++i)
            l[i] = interleaved[2 * i];
        return l;
    }
};

} // namespace

TEST_F(PlayerFixture, SegmentStartsAndEndsOnItsExactFrames)
{
    // Rendered offline, far faster than real time: the render waits for the reader, so not a
    // frame is missed.
    struct Case {
        int64_t start, count;
    };
    // Segment edges inside a block, on a block edge, and a segment shorter than one block.
    for (const Case& c : {Case{1000, 5000}, Case{0, 256}, Case{77, 3}, Case{123457, 100003}}) {
        SCOPED_TRACE(testing::Message() << c.start << "+" << c.count);
        load(300000);
        ASSERT_TRUE(player->schedule(c.start, c.count));
        player->play();
        const std::vector<float> l = left(c.count + 1000);
        EXPECT_EQ(l[0], float(c.start + 1)) << "first frame";
        EXPECT_EQ(l[size_t(c.count - 1)], float(c.start + c.count)) << "last frame";
        EXPECT_EQ(l[size_t(c.count)], 0.0f) << "one past the end";
        EXPECT_EQ(std::count(l.begin(), l.end(), 0.0f), 1000);
        EXPECT_TRUE(player->segmentFinished());
        EXPECT_EQ(player->segmentFramesPlayed(), c.count);
        EXPECT_EQ(player->renderPosition(), blocks(c.count + 1000))
            << "the player's time runs on past the end";
        EXPECT_EQ(player->underruns(), 0);
        player->stop();
        left(256);
        EXPECT_EQ(player->renderPosition(), 0);
    }
}

TEST_F(PlayerFixture, PauseHoldsThePositionAndPlayGoesOn)
{
    load(100000);
    ASSERT_TRUE(player->schedule(0, 100000));
    EXPECT_EQ(left(512)[0], 0.0f) << "scheduled but not playing";
    player->play();
    EXPECT_EQ(left(1024)[0], 1.0f);
    player->pause();
    EXPECT_FALSE(player->isPlaying());
    EXPECT_EQ(left(1024)[1000], 0.0f);
    EXPECT_EQ(player->renderPosition(), 1024);
    player->play();
    EXPECT_EQ(left(256)[0], 1025.0f) << "resumes on the next frame";
    EXPECT_EQ(player->renderPosition(), 1280);
}

TEST_F(PlayerFixture, ScheduleReplacesTheSegmentWhilePlaying)
{
    load(100000);
    ASSERT_TRUE(player->schedule(0, 50000));
    player->play();
    left(2560);
    ASSERT_TRUE(player->schedule(60000, 1000)) << "the material is taken back from the old segment";
    const std::vector<float> l = left(2048);
    EXPECT_EQ(l[0], 60001.0f);
    EXPECT_EQ(l[999], 61000.0f);
    EXPECT_EQ(l[1000], 0.0f);
}

TEST_F(PlayerFixture, UnreadableOrEmptyMaterialFailsAtOnceWithAReason)
{
    std::string error;
    EXPECT_FALSE(player->schedule(0, 10, &error)) << "nothing loaded";
    EXPECT_FALSE(error.empty());

    load(1000);
    error.clear();
    EXPECT_FALSE(player->schedule(0, 0, &error)) << "an empty segment";
    EXPECT_FALSE(error.empty());
    error.clear();
    EXPECT_FALSE(player->schedule(5000, 10, &error)) << "past the end";
    EXPECT_FALSE(error.empty());

    source->failAt = 0;
    error.clear();
    EXPECT_FALSE(player->schedule(0, 500, &error)) << "a decode error";
    EXPECT_EQ(error, "The file couldn't be read.");

    EXPECT_FALSE(player->load(std::make_unique<test::MemorySource>(std::vector<float>(30), 3), &error))
        << "a source of the wrong channel count";
}

TEST_F(PlayerFixture, SlowReaderGivesSilenceAndCountsUnderrunsWithoutWaiting)
{
    load(200000);
    // The first 40000 frames come at once (the pre-roll and a little more); after that the
    // reader stalls until the gate opens.
    source->gateFrame = 40000;
    source->gateOpen.store(false);
    struct Reopen {
        test::MemorySource* s;
        ~Reopen() { s->openGate(); }
    } reopen{source};
    ASSERT_TRUE(player->schedule(0, 200000));
    player->play();
    // Once the reader has read all it can and is stuck, a real-time render of a second
    // plays those frames and then silence, and returns.
    ASSERT_TRUE(QTest::qWaitFor([&] { return source->atGate.load(); }, 5000));
    const std::vector<float> l = left(48000, Graph::Mode::RealTime);
    EXPECT_GT(player->underruns(), 0);
    EXPECT_EQ(l[39999], 40000.0f);
    EXPECT_EQ(l[40000], 0.0f);
    EXPECT_EQ(l[47999], 0.0f);
    EXPECT_FALSE(player->segmentFinished());
    const int64_t played = player->segmentFramesPlayed();
    EXPECT_EQ(played, 40000);

    source->openGate();
    // The reader thread refills in its own time; render a block per look until it has.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            const std::vector<float> more = left(256, Graph::Mode::RealTime);
            return std::any_of(more.begin(), more.end(), [](float v) { return v != 0.0f; });
        },
        5000));
    EXPECT_GT(player->segmentFramesPlayed(), played) << "the segment carries on where it broke off";
}

TEST_F(PlayerFixture, ASegmentReplacedWhileItsReaderIsStuckGoesToTheDisposer)
{
    std::vector<std::unique_ptr<DecodeAhead>> disposed;
    player->setDisposer(
        [&](std::unique_ptr<DecodeAhead> segment) { disposed.push_back(std::move(segment)); });
    load(200000);
    test::MemorySource* stuck = source;
    stuck->gateFrame = 40000;
    stuck->gateOpen.store(false);
    ASSERT_TRUE(player->schedule(0, 200000));
    player->play();
    ASSERT_TRUE(QTest::qWaitFor([&] { return stuck->atGate.load(); }, 5000));

    // Another track on the same player: the old segment comes back from the render thread and
    // must not be freed here, where joining its reader would wait for the stuck read.
    auto next = std::make_unique<test::MemorySource>(test::numberedFrames(5000), 2);
    ASSERT_TRUE(player->load(std::move(next)));
    ASSERT_TRUE(player->schedule(100, 1000));
    left(256);
    auto played = std::async(std::launch::async, [this] { player->play(); });
    if (played.wait_for(std::chrono::seconds(10)) != std::future_status::ready)
        ADD_FAILURE() << "the main thread waited for the stuck reader";
    stuck->openGate();
    played.get();
    EXPECT_EQ(disposed.size(), 1u);
    EXPECT_EQ(left(256)[0], float(100 + 256 + 1)) << "the new segment plays on";
    disposed.clear();
}

TEST(PlayerFileTest, SegmentOfAFileIsSampleExactAndClicksLandRightAfterResampling)
{
    test::TempStation station;
    const QString native = station.path("native.wav");
    const QString cd = station.path("cd.wav");
    // A float file at the graph's rate holding a ramp, so every sample tells its frame.
    test::Samples ramp(48000);
    for (size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = float(i + 1) / 65536.0f;
    ASSERT_TRUE(test::writeWav(native, {ramp, ramp}, 48000, true));
    // Clicks at known frames of a 44.1 kHz file.
    const std::vector<long> clickFrames = {10000, 30000, 70000};
    const test::Samples clicks = test::signals::clicks(2.0, 44100, clickFrames);
    ASSERT_TRUE(test::writeWav(cd, {clicks, clicks}, 44100));

    Graph graph(48000, 2, 256);
    OfflineOutput out(graph);
    auto* player = graph.add<PlayerNode>();
    graph.connect(player, graph.mainMixer());

    ASSERT_TRUE(player->load(native.toStdString()));
    EXPECT_EQ(player->fileRate(), 48000);
    ASSERT_TRUE(player->schedule(12345, 1000));
    player->play();
    std::vector<float> l = out.renderChannels(1280)[0];
    EXPECT_EQ(l[0], 12346.0f / 65536.0f);
    EXPECT_EQ(l[999], 13345.0f / 65536.0f);
    EXPECT_EQ(l[1000], 0.0f);
    player->stop();

    for (int64_t start : {int64_t(0), int64_t(20000)}) {
        SCOPED_TRACE(start);
        ASSERT_TRUE(player->load(cd.toStdString()));
        EXPECT_EQ(player->fileRate(), 44100);
        EXPECT_NEAR(double(player->estimatedFrames()), 96000.0, 2.0);
        ASSERT_TRUE(player->schedule(start, 96000 - start));
        player->play();
        l = out.renderChannels(96000)[0];
        player->stop();
        out.render(256);
        for (long click : clickFrames) {
            const double expected = double(click) * 48000.0 / 44100.0 - double(start);
            if (expected < 0)
                continue;
            // The loudest sample near where the click belongs is within a frame of it.
            const size_t from = size_t(std::max(0.0, expected - 50));
            const auto peak = std::max_element(l.begin() + long(from), l.begin() + long(from + 100),
                                               [](float a, float b) { return std::abs(a) < std::abs(b); });
            EXPECT_NEAR(double(peak - l.begin()), expected, 1.0) << "click " << click;
            EXPECT_GT(std::abs(*peak), 0.5f);
        }
    }
}

TEST(PlayerFileTest, UnreadableFileIsRefusedWithThePlainReason)
{
    test::TempStation station;
    const QString path = station.path("not-audio.mp3");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("this is no audio at all\n");
    f.close();
    Graph graph;
    auto* player = graph.add<PlayerNode>();
    std::string error;
    EXPECT_FALSE(player->load(path.toStdString(), &error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(player->schedule(0, 100)) << "nothing was loaded";
}

TEST_F(PlayerFixture, AnEndSpeaksOnlyForTheSegmentScheduledLast)
{
    load(1000);
    ASSERT_TRUE(player->schedule(0, 500));
    player->play();
    left(1024);
    ASSERT_TRUE(player->segmentFinished());
    // Stopped and scheduled again before anything rendered: the render thread still holds the
    // first segment's end, which must not pass for the new one's.
    player->stop();
    EXPECT_FALSE(player->segmentFinished());
    ASSERT_TRUE(player->schedule(0, 500));
    player->play();
    EXPECT_FALSE(player->segmentFinished());
    left(256);
    EXPECT_FALSE(player->segmentFinished());
    left(512);
    EXPECT_TRUE(player->segmentFinished());
}

TEST_F(PlayerFixture, AJumpInVolumeHoldsFromTheFirstBlock)
{
    load(100000);
    ASSERT_TRUE(player->schedule(0, 100000));
    player->play();
    left(512);
    player->jumpToVolume(0);
    for (const float v : left(256))
        ASSERT_EQ(v, 0.0f);
    player->setVolume(1);
    const std::vector<float> glide = left(256);
    EXPECT_LT(glide[0], glide[255] / 100) << "an ordinary change still glides";
}
