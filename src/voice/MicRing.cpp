#include "voice/MicRing.h"

#include <algorithm>

namespace quorvane {

MicRing::MicRing() : m_samples(new std::atomic<float>[size_t(kFrames)])
{
    for (int64_t i = 0; i < kFrames; ++i)
        m_samples[size_t(i)].store(0.0f, std::memory_order_relaxed);
}

void MicRing::write(const float* samples, int64_t frames, WriteBursts::Clock::time_point now)
{
    frames = std::min(frames, kLargestWrite);
    const int64_t start = m_written.load(std::memory_order_relaxed);
    // A reader that copies a sample stored below has, through its fence, seen the position
    // published before it: that is how it tells it was lapped.
    std::atomic_thread_fence(std::memory_order_release);
    for (int64_t i = 0; i < frames; ++i)
        m_samples[size_t((start + i) & kMask)].store(samples[i], std::memory_order_relaxed);
    m_bursts.wrote(frames, now);
    // Readers load the position with acquire: they see these samples before the new end.
    m_written.store(start + frames, std::memory_order_release);
}

void MicRing::restart()
{
    m_bursts.reset();
    m_written.store(0, std::memory_order_release);
}

bool MicRing::read(LiveLag& reader, float* out, int64_t frames, LiveLag::Call call) const
{
    const int64_t written = m_written.load(std::memory_order_acquire);
    if (call.serial == 0 || call.serial != reader.call())
        m_bursts.readStarted();
    const int64_t from = reader.next(written, kFrames, largestDelivery(), frames, call);
    if (from >= 0) {
        for (int64_t i = 0; i < frames; ++i)
            out[i] = m_samples[size_t((from + i) & kMask)].load(std::memory_order_relaxed);
        // The acquire fence keeps the copy before the re-check. A writer that got round to the
        // copied samples meanwhile has published at least the position before its write, and
        // that write reaches at most kLargestWrite further.
        std::atomic_thread_fence(std::memory_order_acquire);
        const int64_t now = m_written.load(std::memory_order_relaxed);
        if (now + kLargestWrite - from <= kFrames) {
            reader.played(from, frames);
            return true;
        }
        reader.lost(now);
    }
    std::fill_n(out, frames, 0.0f);
    return false;
}

} // namespace quorvane
