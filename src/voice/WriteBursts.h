#pragma once

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>

namespace quorvane {

/// The writer's side of a live ring: how much it delivers in one go. Writes that follow one
/// another within kGap, with no reader starting a burst in between, are one delivery: the
/// sound server hands over several fragments in one wake-up, and the station's programme
/// reaches the headphones as all the blocks of one of its output's requests at once. The
/// largest delivery is the step by which the reader's store of samples grows, so the reader
/// must keep that much in hand on top of its own bursts.
///
/// Thread contract: wrote() and reset() from the writer only; readStarted() from any reader,
/// largest() from any thread; wait-free.
class WriteBursts {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::microseconds kGap{2000};
    static constexpr int64_t kSpanFrames = 48000 * 30;

    /// `frames` were written at `now`.
    void wrote(int64_t frames, Clock::time_point now)
    {
        if (now - m_last > kGap || m_readSince.exchange(false, std::memory_order_relaxed))
            m_current = 0;
        m_last = now;
        m_current += frames;
        m_spanLargest = std::max(m_spanLargest, m_current);
        m_spanWritten += frames;
        if (m_spanWritten >= kSpanFrames) {
            m_previousLargest = m_spanLargest;
            m_spanLargest = m_current;
            m_spanWritten = 0;
        }
        m_largest.store(std::max(m_previousLargest, m_spanLargest), std::memory_order_relaxed);
    }
    void readStarted() { m_readSince.store(true, std::memory_order_relaxed); }
    int64_t largest() const { return m_largest.load(std::memory_order_relaxed); }
    void reset()
    {
        m_current = m_spanLargest = m_previousLargest = m_spanWritten = 0;
        m_largest.store(0, std::memory_order_relaxed);
    }

private:
    std::atomic<int64_t> m_largest{0};
    std::atomic<bool> m_readSince{false};
    // Writer only:
    int64_t m_current = 0;
    int64_t m_spanLargest = 0;
    int64_t m_previousLargest = 0;
    int64_t m_spanWritten = 0;
    Clock::time_point m_last;
};

} // namespace quorvane
