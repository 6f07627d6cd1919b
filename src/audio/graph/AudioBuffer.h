#pragma once

#include <algorithm>
#include <vector>

namespace quorvane::audio {

/// A block of planar float audio: `channels()` lists of `capacity()` frames each, made once on
/// the main thread and reused by the render thread. The graph's nodes, taps and outputs pass
/// audio in these.
class AudioBuffer {
public:
    AudioBuffer() = default;
    AudioBuffer(int channels, int capacity) { resize(channels, capacity); }

    /// Main thread only: allocates.
    void resize(int channels, int capacity)
    {
        m_capacity = std::max(0, capacity);
        m_data.assign(size_t(std::max(0, channels)) * size_t(m_capacity), 0.0f);
        m_pointers.resize(size_t(std::max(0, channels)));
        for (size_t c = 0; c < m_pointers.size(); ++c)
            m_pointers[c] = m_data.data() + c * size_t(m_capacity);
    }

    int channels() const { return int(m_pointers.size()); }
    int capacity() const { return m_capacity; }
    float* channel(int c) { return m_pointers[size_t(c)]; }
    const float* channel(int c) const { return m_pointers[size_t(c)]; }
    float* const* data() { return m_pointers.data(); }
    const float* const* data() const { return m_pointers.data(); }

    /// Audio thread, wait-free.
    void clear(int frames)
    {
        for (float* p : m_pointers)
            std::fill_n(p, frames, 0.0f);
    }

    /// Copies the first `frames` frames of each of this buffer's channels from `other`, which
    /// has at least as many. Audio thread, wait-free.
    void copyFrom(const AudioBuffer& other, int frames)
    {
        for (int c = 0; c < channels(); ++c)
            std::copy_n(other.channel(c), frames, channel(c));
    }

private:
    std::vector<float> m_data;
    std::vector<float*> m_pointers;
    int m_capacity = 0;
};

} // namespace quorvane::audio
