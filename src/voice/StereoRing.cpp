/*
 * Passes stereo samples from one writer thread to one reader thread without locks. Frame positions
 * only count up, and the mask turns them into slots. The writer publishes a block by advancing
 * m_written after its samples are in; the reader asks LiveLag where to read, copies, and then
 * checks that the writer cannot have reached the copied slots meanwhile.
 */
#include "voice/StereoRing.h"

#include <algorithm>
#include <cmath>

namespace quorvane {

StereoRing::StereoRing()
    : m_left(new std::atomic<float>[size_t(kFrames)]), m_right(new std::atomic<float>[size_t(kFrames)])
{
    for (int64_t i = 0; i < kFrames; ++i) {
        m_left[size_t(i)].store(0.0f, std::memory_order_relaxed);
        m_right[size_t(i)].store(0.0f, std::memory_order_relaxed);
    }
}

void StereoRing::reset(double rate)
{
    m_rate = rate;
    m_written.store(0, std::memory_order_relaxed);
    m_bursts.reset();
    m_lag = LiveLag(0);
}

void StereoRing::write(const float* left, const float* right, int64_t frames, double rate)
{
    if (std::abs(rate - m_rate) >= 1 || !left || frames <= 0 || frames > kLargestBlock)
        return;
    const float* r = right ? right : left;
    const int64_t w = m_written.load(std::memory_order_relaxed);
    // Pairs with the reader's fence after its copy (see MicRing::write).
    std::atomic_thread_fence(std::memory_order_release);
    for (int64_t i = 0; i < frames; ++i) {
        // The mask works because kFrames is a power of two: position 131072 lands in slot 0 again.
        m_left[size_t((w + i) & kMask)].store(left[i], std::memory_order_relaxed);
        m_right[size_t((w + i) & kMask)].store(r[i], std::memory_order_relaxed);
    }
    m_bursts.wrote(frames, WriteBursts::Clock::now());
    // The release store comes last, so a reader that sees the new count also sees the block's
    // samples.
    m_written.store(w + frames, std::memory_order_release);
}

bool StereoRing::read(float* left, float* right, int64_t frames, LiveLag::Call call)
{
    const int64_t w = m_written.load(std::memory_order_acquire);
    // Blocks that share a non-zero serial belong to one render call and count as one read start;
    // serial 0 makes each block a start of its own.
    if (call.serial == 0 || call.serial != m_lag.call())
        m_bursts.readStarted();
    const int64_t from = m_lag.next(w, kFrames, m_bursts.largest(), frames, call);
    if (from >= 0) {
        for (int64_t i = 0; i < frames; ++i) {
            left[i] = m_left[size_t((from + i) & kMask)].load(std::memory_order_relaxed);
            right[i] = m_right[size_t((from + i) & kMask)].load(std::memory_order_relaxed);
        }
        std::atomic_thread_fence(std::memory_order_acquire);
        const int64_t now = m_written.load(std::memory_order_relaxed);
        // The writer may be inside a block it has not published yet, so up to kLargestBlock frames
        // past `now` count as overwritten. With `from` at 0 the copy holds while `now` is at most
        // 98305 (131072 - 32767).
        if (now + kLargestBlock - from <= kFrames) {
            m_lag.played(from, frames);
            return true;
        }
        m_lag.lost(now);
    }
    std::fill_n(left, frames, 0.0f);
    std::fill_n(right, frames, 0.0f);
    return false;
}

} // namespace quorvane
