// The track announced as next is read ahead on a worker: its start plays what was read, the
// same frames an unprepared start plays, and a change of the next track or an unreadable file
// behaves as it did when every start opened its file itself.
#include "EngineFixture.h"

#include <QFile>
#include <QTest>

using namespace quorvane;
using quorvane::test::EngineTest;

namespace {

/// Where two renders first differ, or -1.
int64_t firstDifference(const std::vector<std::vector<float>>& a, const std::vector<std::vector<float>>& b);

class ReadAhead : public EngineTest {
protected:
    /// Frames that tell where they came from: a slow saw on the left, its mirror on the right.
    Track sawTrack(const QString& name, double seconds);
};

Track ReadAhead::sawTrack(const QString& name, double seconds)
{
    const size_t n = size_t(seconds * kRate);
    test::Samples left(n), right(n);
    for (size_t i = 0; i < n; ++i) {
        left[i] = 0.1f + 0.4f * float(i % 997) / 997.0f;
        right[i] = -left[i];
    }
    Track t;
    t.path = station.path(name + ".wav");
    EXPECT_TRUE(test::writeWav(t.path, {left, right}, kRate, true));
    t.title = name;
    t.duration = seconds;
    return t;
}

/// Where two renders first differ, or -1.
int64_t firstDifference(const std::vector<std::vector<float>>& a, const std::vector<std::vector<float>>& b)
{
    if (a.size() != b.size())
        return 0;
    for (size_t c = 0; c < a.size(); ++c) {
        if (a[c].size() != b[c].size())
            return 0;
        for (size_t i = 0; i < a[c].size(); ++i)
            if (a[c][i] != b[c][i])
                return int64_t(i);
    }
    return -1;
}

} // namespace

TEST_F(ReadAhead, TheAnnouncedTrackStartsFromWhatWasReadWithTheFramesOfAnUnpreparedStart)
{
    Track song = sawTrack("song", 3);
    song.cueIn = 0.25;
    constexpr int64_t kFrames = kRate * 3 / 2; // well past what is read ahead

    auto unprepared = makeEngine();
    ASSERT_TRUE(unprepared->startTrack(song, Transition::cut()));
    const auto expected = unprepared->renderOffline(kFrames);
    unprepared.reset();

    editHooks([&](PlayoutHooks& h) { h.peekNextTrack = [&] { return std::optional<Track>(song); }; });
    run();
    ASSERT_TRUE(QTest::qWaitFor([&] { return engine->nextTrackReady(); }));
    // The start has what it needs: the file's name no longer leads anywhere.
    ASSERT_TRUE(QFile::remove(song.path));
    ASSERT_TRUE(engine->startTrack(song, Transition::cut()));
    const auto got = engine->renderOffline(kFrames);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_GT(std::abs(got[0][255]), 0.05f) << "sound in the first block";
    EXPECT_EQ(firstDifference(got, expected), -1);
}

TEST_F(ReadAhead, AChangedQueueDropsWhatWasReadAndStartsItsNewHead)
{
    engine->setMode(PlayoutEngine::Mode::automatic);
    std::vector<Track> queue = {levelTrack("A", 3, 0.5f, 0.5f), levelTrack("B", 3, 0.25f, 0.25f)};
    editHooks([&](PlayoutHooks& h) {
        h.peekNextTrack = [&]() -> std::optional<Track> {
            return queue.empty() ? std::nullopt : std::optional(queue.front());
        };
        h.nextItemProvider = [&]() -> std::optional<std::pair<Track, Transition>> {
            if (queue.empty())
                return std::nullopt;
            const Track head = queue.front();
            queue.erase(queue.begin());
            return std::pair(head, Transition::cut());
        };
    });
    ASSERT_TRUE(engine->startTrack(levelTrack("song", 2, 0.1f, 0.1f), Transition::cut()));
    run();
    ASSERT_TRUE(QTest::qWaitFor([&] { return engine->nextTrackReady(); }));

    // A is taken off the queue, so B is read ahead instead; then both files go.
    const Track a = queue.front();
    queue.erase(queue.begin());
    run();
    ASSERT_TRUE(QTest::qWaitFor([&] { return engine->nextTrackReady(); }));
    ASSERT_TRUE(QFile::remove(a.path));
    ASSERT_TRUE(QFile::remove(queue.front().path));

    ASSERT_TRUE(runUntil([&] { return engine->nowPlaying() && engine->nowPlaying()->title == "B"; }, 90));
    EXPECT_NEAR(engine->live().remaining(), 3, 0.05) << "started at the song's end, with its full length";
    EXPECT_NEAR(last(run(3)[0]), 0.25, 1e-3) << "B plays from what was read ahead";
    EXPECT_FALSE(engine->startTrack(a, Transition::cut())) << "nothing of A was kept";
    EXPECT_EQ(engine->status(), "Skipped “A” — file missing or unreadable");
}

TEST_F(ReadAhead, AnUnreadableNextFileIsStillReportedAndSkipped)
{
    engine->setMode(PlayoutEngine::Mode::automatic);
    Track broken = levelTrack("Broken", 2, 0.5f, 0.5f);
    broken.path = station.path("missing.wav");
    std::vector<Track> queue = {broken, levelTrack("good", 2, 0.25f, 0.25f)};
    editHooks([&](PlayoutHooks& h) {
        h.peekNextTrack = [&]() -> std::optional<Track> {
            return queue.empty() ? std::nullopt : std::optional(queue.front());
        };
        h.nextItemProvider = [&]() -> std::optional<std::pair<Track, Transition>> {
            if (queue.empty())
                return std::nullopt;
            const Track head = queue.front();
            queue.erase(queue.begin());
            return std::pair(head, Transition::cut());
        };
    });
    QStringList statuses;
    QObject::connect(engine.get(), &PlayoutEngine::statusChanged, [&] { statuses << engine->status(); });
    ASSERT_TRUE(engine->startTrack(levelTrack("song", 1, 0.1f, 0.1f), Transition::cut()));
    run();
    ASSERT_TRUE(QTest::qWaitFor([&] { return engine->nextTrackReady(); }));
    ASSERT_TRUE(runUntil([&] { return engine->nowPlaying() && engine->nowPlaying()->title == "good"; }, 60));
    EXPECT_TRUE(statuses.contains("Skipped “Broken” — file missing or unreadable"));
    EXPECT_NEAR(last(run(3)[0]), 0.25, 1e-3);

    // A file that could not be read ahead but is there by its start plays: the start opens
    // it itself, as every start once did.
    Track late = levelTrack("late", 2, 0.5f, 0.5f);
    const QString path = late.path;
    late.path = station.path("late-copy.wav");
    queue = {late};
    run();
    ASSERT_TRUE(QTest::qWaitFor([&] { return engine->nextTrackReady(); }));
    ASSERT_TRUE(QFile::copy(path, late.path));
    ASSERT_TRUE(engine->startTrack(late, Transition::cut()));
    EXPECT_NEAR(last(run(3)[0]), 0.5, 1e-3);
}
