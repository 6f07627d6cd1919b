#include "voice/StereoRing.h"

#include <algorithm>
#include <cmath>

namespace quorvane {

StereoRing::StereoRing() : m_left(size_t(kFrames), 0.0f), m_right(size_t(kFrames), 0.0f) {}

void StereoRing::reset(double rate)
{
    m_rate = rate;
    m_written.store(0, std::memory_order_relaxed);
    m_lastBlock.store(1024, std::memory_order_relaxed);
    m_read = 0;
    m_primed = false;
}

void StereoRing::write(const float* left, const float* right, int64_t frames, double rate)
{
    if (std::abs(rate - m_rate) >= 1 || !left || frames <= 0 || frames > kLargestBlock)
        return;
    const float* r = right ? right : left;
    const int64_t w = m_written.load(std::memory_order_relaxed);
    for (int64_t i = 0; i < frames; ++i) {
        m_left[size_t((w + i) & kMask)] = left[i];
        m_right[size_t((w + i) & kMask)] = r[i];
    }
    m_lastBlock.store(std::max<int64_t>(frames, 256), std::memory_order_relaxed);
    m_written.store(w + frames, std::memory_order_release);
}

bool StereoRing::read(float* left, float* right, int64_t frames)
{
    const int64_t w = m_written.load(std::memory_order_acquire);
    const int64_t lag = m_lastBlock.load(std::memory_order_relaxed) + 256;
    int64_t start = m_read;
    int64_t available = w - m_read;
    if (available - frames > 2 * lag) {
        start = w - lag - frames;
        available = lag + frames;
    }
    const int64_t needed = m_primed ? frames : lag + frames;
    if (available < needed || available > kMask) {
        m_primed = false;
        if (available > kMask || available < 0)
            m_read = w;
        std::fill_n(left, frames, 0.0f);
        std::fill_n(right, frames, 0.0f);
        return false;
    }
    for (int64_t i = 0; i < frames; ++i) {
        left[i] = m_left[size_t((start + i) & kMask)];
        right[i] = m_right[size_t((start + i) & kMask)];
    }
    m_read = start + frames;
    m_primed = true;
    return true;
}

} // namespace quorvane
