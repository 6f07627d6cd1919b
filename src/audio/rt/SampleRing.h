#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

namespace quorvane::audio {

/// A lock-free ring of float frames of a fixed channel count, with one writer thread and one
/// reader thread: decoded audio ahead of a player, a microphone feed, a tap's capture. Frames
/// are stored interleaved; both sides may speak interleaved or planar. Storage is made once,
/// so reads and writes never allocate.
///
/// Thread contract: write*() from the writer only, read*()/discard() from the reader only,
/// all wait-free; a full ring takes fewer frames than offered (the writer decides what to do),
/// an empty ring gives fewer than asked. reset() only while neither side runs.
class SampleRing {
public:
    /// Room for at least `capacityFrames` frames (rounded up to a power of two).
    SampleRing(int channels, int64_t capacityFrames);
    /// The capacity a ring asked for `capacityFrames` frames has.
    static int64_t capacityFor(int64_t capacityFrames);
    SampleRing(const SampleRing&) = delete;
    SampleRing& operator=(const SampleRing&) = delete;

    int channels() const { return m_channels; }
    int64_t capacity() const { return m_capacity; }

    /// Frames ready for the reader / room for the writer (snapshots).
    int64_t readable() const;
    int64_t writable() const;

    /// Writer side: stores up to `frames` frames; returns how many were stored.
    int64_t write(const float* interleaved, int64_t frames);
    int64_t writePlanar(const float* const* channels, int64_t frames);

    /// Reader side: takes up to `frames` frames; returns how many were taken.
    int64_t read(float* interleaved, int64_t frames);
    int64_t readPlanar(float* const* channels, int64_t frames);
    /// Reader side: drops up to `frames` frames unread.
    int64_t discard(int64_t frames);

    void reset();

private:
    const int m_channels;
    const int64_t m_capacity;
    const int64_t m_mask;
    std::vector<float> m_data;
    alignas(64) std::atomic<int64_t> m_readPos{0};
    alignas(64) std::atomic<int64_t> m_writePos{0};
};

} // namespace quorvane::audio
