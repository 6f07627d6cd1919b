#include "voice/MicRing.h"

#include <algorithm>

namespace quorvane {

MicRing::MicRing() : m_samples(size_t(kFrames), 0.0f) {}

void MicRing::write(const float* samples, int64_t frames)
{
    const int64_t start = m_written.load(std::memory_order_relaxed);
    for (int64_t i = 0; i < frames; ++i)
        m_samples[size_t((start + i) & kMask)] = samples[i];
    // Readers load the position with acquire: they see these samples before the new end.
    m_written.store(start + frames, std::memory_order_release);
}

bool MicRing::read(int64_t* position, float* out, int64_t frames) const
{
    const int64_t written = m_written.load(std::memory_order_acquire);
    int64_t start = *position;
    int64_t available = written - start;
    if (available - frames > 2 * kLag) {
        // Too far behind: skip ahead so that after this block the reader trails by kLag.
        start = written - frames - kLag;
        available = frames + kLag;
    }
    if (available < frames || available > kMask) {
        if (available > kMask || available < 0)
            *position = written;
        std::fill_n(out, frames, 0.0f);
        return false;
    }
    for (int64_t i = 0; i < frames; ++i)
        out[i] = m_samples[size_t((start + i) & kMask)];
    *position = start + frames;
    return true;
}

} // namespace quorvane
