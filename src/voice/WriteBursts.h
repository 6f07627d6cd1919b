#pragma once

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

    /// `frames` were written at `now`.
    void wrote(int64_t frames, Clock::time_point now)
    {
        if (now - m_last > kGap || m_readSince.exchange(false, std::memory_order_relaxed))
            m_current = 0;
        m_last = now;
        m_current += frames;
        if (m_current > m_largest.load(std::memory_order_relaxed))
            m_largest.store(m_current, std::memory_order_relaxed);
    }
    void readStarted() { m_readSince.store(true, std::memory_order_relaxed); }
    int64_t largest() const { return m_largest.load(std::memory_order_relaxed); }
    void reset()
    {
        m_current = 0;
        m_largest.store(0, std::memory_order_relaxed);
    }

private:
    std::atomic<int64_t> m_largest{0};
    std::atomic<bool> m_readSince{false};
    int64_t m_current = 0;    // writer only
    Clock::time_point m_last; // writer only
};

} // namespace quorvane
