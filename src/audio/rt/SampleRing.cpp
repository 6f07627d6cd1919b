/*
 * Moves frames through a circular store using two positions that only grow between resets; their
 * difference is the fill, and masking one gives its index in the store. Each side loads its own
 * position relaxed, since nobody else moves it, and the other's with acquire. It stores its own
 * with release only after copying, so the other side never sees a position ahead of the samples.
 */
#include "audio/rt/SampleRing.h"

#include <algorithm>

namespace quorvane::audio {

int64_t SampleRing::capacityFor(int64_t capacityFrames)
{
    // The mask needs a power of two: 1000 becomes 1024, 1024 stays, and zero or less gives 1.
    int64_t p = 1;
    while (p < capacityFrames)
        p <<= 1;
    return p;
}

SampleRing::SampleRing(int channels, int64_t capacityFrames)
    : m_channels(std::max(1, channels)), m_capacity(capacityFor(capacityFrames)), m_mask(m_capacity - 1),
      m_data(size_t(m_capacity) * size_t(m_channels), 0.0f)
{}

int64_t SampleRing::readable() const
{
    return m_writePos.load(std::memory_order_acquire) - m_readPos.load(std::memory_order_acquire);
}

int64_t SampleRing::writable() const
{
    return m_capacity - readable();
}

int64_t SampleRing::write(const float* interleaved, int64_t frames)
{
    const int64_t w = m_writePos.load(std::memory_order_relaxed);
    const int64_t room = m_capacity - (w - m_readPos.load(std::memory_order_acquire));
    // A negative count is treated as zero, and a full ring stores nothing.
    const int64_t n = std::clamp<int64_t>(frames, 0, room);
    // At most two contiguous runs: up to the end of the storage, then from its start.
    const int64_t first = std::min(n, m_capacity - (w & m_mask));
    // With capacity 8, position 14 and 5 frames, the index is 6: two frames fill the end and three
    // go to the start.
    std::copy_n(interleaved, first * m_channels, m_data.data() + (w & m_mask) * m_channels);
    std::copy_n(interleaved + first * m_channels, (n - first) * m_channels, m_data.data());
    m_writePos.store(w + n, std::memory_order_release);
    return n;
}

int64_t SampleRing::writePlanar(const float* const* channels, int64_t frames)
{
    const int64_t w = m_writePos.load(std::memory_order_relaxed);
    const int64_t room = m_capacity - (w - m_readPos.load(std::memory_order_acquire));
    const int64_t n = std::clamp<int64_t>(frames, 0, room);
    // Masking each frame's position handles the wrap, so no split into runs is needed here.
    for (int64_t i = 0; i < n; ++i) {
        float* frame = m_data.data() + ((w + i) & m_mask) * m_channels;
        for (int c = 0; c < m_channels; ++c)
            frame[c] = channels[c][i];
    }
    m_writePos.store(w + n, std::memory_order_release);
    return n;
}

int64_t SampleRing::read(float* interleaved, int64_t frames)
{
    const int64_t r = m_readPos.load(std::memory_order_relaxed);
    const int64_t n = std::clamp<int64_t>(frames, 0, m_writePos.load(std::memory_order_acquire) - r);
    const int64_t first = std::min(n, m_capacity - (r & m_mask));
    std::copy_n(m_data.data() + (r & m_mask) * m_channels, first * m_channels, interleaved);
    std::copy_n(m_data.data(), (n - first) * m_channels, interleaved + first * m_channels);
    m_readPos.store(r + n, std::memory_order_release);
    return n;
}

int64_t SampleRing::readPlanar(float* const* channels, int64_t frames)
{
    const int64_t r = m_readPos.load(std::memory_order_relaxed);
    const int64_t n = std::clamp<int64_t>(frames, 0, m_writePos.load(std::memory_order_acquire) - r);
    for (int64_t i = 0; i < n; ++i) {
        const float* frame = m_data.data() + ((r + i) & m_mask) * m_channels;
        for (int c = 0; c < m_channels; ++c)
            channels[c][i] = frame[c];
    }
    m_readPos.store(r + n, std::memory_order_release);
    return n;
}

int64_t SampleRing::discard(int64_t frames)
{
    // Moving the read position alone frees the room; the samples stay until overwritten.
    const int64_t r = m_readPos.load(std::memory_order_relaxed);
    const int64_t n = std::clamp<int64_t>(frames, 0, m_writePos.load(std::memory_order_acquire) - r);
    m_readPos.store(r + n, std::memory_order_release);
    return n;
}

void SampleRing::reset()
{
    // Equal positions mean empty, so the samples need no clearing; relaxed stores suffice because
    // neither side is running.
    m_readPos.store(0, std::memory_order_relaxed);
    m_writePos.store(0, std::memory_order_relaxed);
}

} // namespace quorvane::audio
