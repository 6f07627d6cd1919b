// The lock-free hand-overs between threads, under stress, and the render thread's scheduling:
// run these under ThreadSanitizer (make check-tsan) as well as normally.
#include "audio/rt/Mailbox.h"
#include "audio/rt/RealtimeScheduling.h"
#include "audio/rt/SampleRing.h"
#include "audio/rt/SpscRing.h"
#include "audio/rt/Wakeup.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <random>
#include <thread>
#include <vector>

#include <sched.h>

using namespace quorvane::audio;

TEST(SpscRingTest, KeepsOrderAndLosesNothingAcrossThreads)
{
    SpscRing<uint64_t> ring(64);
    constexpr uint64_t kCount = 500000;
    std::thread producer([&] {
        for (uint64_t i = 0; i < kCount;)
            if (ring.push(i))
                ++i;
    });
    uint64_t expected = 0;
    uint64_t value = 0;
    while (expected < kCount) {
        if (ring.pop(value)) {
            ASSERT_EQ(value, expected);
            ++expected;
        }
    }
    producer.join();
    EXPECT_FALSE(ring.pop(value));
}

TEST(SpscRingTest, RefusesWhenFull)
{
    SpscRing<int> ring(3); // rounded up to 4
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(ring.push(i));
    EXPECT_FALSE(ring.push(99));
    int out = -1;
    EXPECT_TRUE(ring.pop(out));
    EXPECT_EQ(out, 0);
    EXPECT_TRUE(ring.push(4));
    EXPECT_EQ(ring.size(), 4u);
}

TEST(SampleRingTest, CarriesEveryFrameInOrderInRandomPieces)
{
    // Writer and reader use different piece sizes, interleaved and planar, so every wrap of
    // the storage and every partial read or write is crossed many times.
    SampleRing ring(2, 1000); // 1024 frames
    constexpr int64_t kFrames = 400000;
    std::thread writer([&] {
        std::mt19937 rng(1);
        std::vector<float> piece(2 * 700);
        for (int64_t next = 0; next < kFrames;) {
            const int64_t n = std::min<int64_t>(1 + rng() % 700, kFrames - next);
            for (int64_t i = 0; i < n; ++i) {
                piece[size_t(2 * i)] = float(next + i);
                piece[size_t(2 * i + 1)] = -float(next + i);
            }
            next += ring.write(piece.data(), n);
        }
    });
    std::mt19937 rng(2);
    std::vector<float> left(600), right(600);
    float* planar[2] = {left.data(), right.data()};
    for (int64_t next = 0; next < kFrames;) {
        const int64_t got = ring.readPlanar(planar, 1 + rng() % 600);
        for (int64_t i = 0; i < got; ++i) {
            ASSERT_EQ(left[size_t(i)], float(next + i));
            ASSERT_EQ(right[size_t(i)], -float(next + i));
        }
        next += got;
    }
    writer.join();
    EXPECT_EQ(ring.readable(), 0);
}

TEST(SampleRingTest, FullRingTakesOnlyWhatFitsAndDiscardSkips)
{
    SampleRing ring(1, 8);
    const std::vector<float> ten = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    EXPECT_EQ(ring.write(ten.data(), 10), 8);
    EXPECT_EQ(ring.writable(), 0);
    EXPECT_EQ(ring.discard(5), 5);
    float out[8] = {};
    EXPECT_EQ(ring.read(out, 8), 3);
    EXPECT_EQ(out[0], 5.0f);
    EXPECT_EQ(out[2], 7.0f);
}

namespace {
// A record whose fields must always agree: a torn read shows as a mismatch.
struct Record {
    uint64_t serial = 0;
    double values[16] = {};
};
} // namespace

TEST(MailboxTest, ReaderSeesWholeRecordsNeverOlderThanBefore)
{
    Mailbox<Record> box;
    constexpr uint64_t kPublications = 200000;
    std::atomic<bool> done{false};
    std::thread writer([&] {
        for (uint64_t s = 1; s <= kPublications; ++s) {
            Record r;
            r.serial = s;
            for (double& v : r.values)
                v = double(s);
            box.publish(r);
        }
        done.store(true);
    });
    uint64_t last = 0;
    uint64_t fetched = 0;
    Record r;
    for (;;) {
        // Read the flag first: once it is set and nothing new is left, the last publication
        // has been fetched.
        const bool finished = done.load();
        if (box.fetch(r)) {
            ++fetched;
            ASSERT_GE(r.serial, last);
            for (double v : r.values)
                ASSERT_EQ(v, double(r.serial));
            last = r.serial;
        } else if (finished) {
            break;
        }
    }
    writer.join();
    EXPECT_EQ(last, kPublications) << "the last publication must reach the reader";
    EXPECT_GT(fetched, 0u);
}

TEST(MailboxTest, FetchGivesNothingUntilSomethingNewIsPublished)
{
    Mailbox<int> box(7);
    int out = 0;
    EXPECT_FALSE(box.fetch(out));
    box.publish(1);
    box.publish(2);
    EXPECT_TRUE(box.fetch(out));
    EXPECT_EQ(out, 2);
    EXPECT_FALSE(box.fetch(out));
}

TEST(WakeupTest, AWorkerSleepsUntilNotifiedAndNoNotifyIsLost)
{
    using namespace std::chrono;
    Wakeup wake;
    // A notify that came before the wait is kept: the wait returns at once.
    wake.notify();
    auto t0 = steady_clock::now();
    wake.wait(seconds(30));
    EXPECT_LT(steady_clock::now() - t0, seconds(10));

    // Without one, the wait lasts its timeout.
    t0 = steady_clock::now();
    wake.wait(milliseconds(50));
    EXPECT_GE(steady_clock::now() - t0, milliseconds(45));

    // A worker asleep is woken by every one of a stream of notifies: each is paired with
    // the worker's count of the work it found, so a lost one would leave it asleep for the
    // whole timeout.
    std::atomic<int> posted{0};
    std::atomic<int> seen{0};
    std::atomic<bool> quit{false};
    std::thread worker([&] {
        while (!quit.load()) {
            wake.wait(seconds(30));
            seen.store(posted.load());
        }
    });
    t0 = steady_clock::now();
    for (int i = 1; i <= 2000; ++i) {
        posted.store(i);
        wake.notify();
        while (seen.load() < i)
            std::this_thread::yield();
    }
    EXPECT_LT(steady_clock::now() - t0, seconds(10));
    quit.store(true);
    wake.notify();
    worker.join();
}

TEST(RealtimeSchedulingTest, AThreadIsPromotedWhereTheSystemGrantsItAndRunsOnWhereNot)
{
    bool granted = false;
    bool realtime = false;
    bool realtimeBefore = true;
    std::thread thread([&] {
        realtimeBefore = RealtimeScheduling::isCallingThreadRealtime();
        granted = RealtimeScheduling::promoteCallingThread(RealtimeScheduling::Ways{.realtimeKit = false}) ==
                  RealtimeScheduling::Outcome::Granted;
        realtime = RealtimeScheduling::isCallingThreadRealtime();
    });
    thread.join();
    EXPECT_FALSE(realtimeBefore);
    EXPECT_EQ(realtime, granted) << "a refusal leaves the thread as it was";
    // The promotion is the thread's own: the test's thread is untouched.
    EXPECT_FALSE(RealtimeScheduling::isCallingThreadRealtime());
}

TEST(RealtimeSchedulingTest, AFeederRunsInRealTimeOnlyBelowAGrantedRenderThread)
{
    const auto priorityOfCallingThread = [] {
        sched_param param{};
        return sched_getparam(0, &param) == 0 ? param.sched_priority : -1;
    };
    bool renderGranted = false;
    int renderPriority = 0;
    std::thread render([&] {
        renderGranted =
            RealtimeScheduling::promoteCallingThread(RealtimeScheduling::Ways{.realtimeKit = false}) ==
            RealtimeScheduling::Outcome::Granted;
        renderPriority = priorityOfCallingThread();
    });
    render.join();
    bool fed = false;
    bool realtime = false;
    int feederPriority = 0;
    std::thread feeder([&] {
        fed = RealtimeScheduling::promoteFeederThread();
        realtime = RealtimeScheduling::isCallingThreadRealtime();
        feederPriority = priorityOfCallingThread();
    });
    feeder.join();
    EXPECT_EQ(fed, realtime);
    if (!renderGranted) {
        // An ordinary user: the render thread runs as an ordinary one, and so does its feeder.
        EXPECT_FALSE(fed);
        return;
    }
    // A feeder at the render thread's priority or above would hold up the block it feeds.
    EXPECT_TRUE(fed);
    EXPECT_GE(feederPriority, 1);
    EXPECT_LT(feederPriority, renderPriority);
}
