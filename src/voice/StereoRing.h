#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

namespace quorvane {

/// The station programme on its way to the headphones: one writer (the engine's programme
/// subscriber) and one reader (the headphone graph). After any gap the reader waits until a
/// lag (the last block written plus 256 frames) and one block have gathered, then plays while
/// a block is there, skipping ahead when it falls behind by more than twice the lag.
///
/// Thread contract: write() from the writer only, read() from the reader only, wait-free;
/// reset() while neither runs.
class StereoRing {
public:
    static constexpr int64_t kFrames = 131072;
    static constexpr int64_t kMask = kFrames - 1;
    static constexpr int64_t kLargestBlock = 32767;

    StereoRing();
    StereoRing(const StereoRing&) = delete;
    StereoRing& operator=(const StereoRing&) = delete;

    /// Empties the ring for content at `rate`.
    void reset(double rate);
    double rate() const { return m_rate; }
    /// Appends a block; `right` null for a mono block (heard on both sides). A block at another
    /// rate (by 1 Hz or more), empty or larger than kLargestBlock is dropped.
    void write(const float* left, const float* right, int64_t frames, double rate);
    /// Reads `frames` frames; false (and zeros) while it waits for the writer.
    bool read(float* left, float* right, int64_t frames);

private:
    std::vector<float> m_left;
    std::vector<float> m_right;
    std::atomic<int64_t> m_written{0};
    std::atomic<int64_t> m_lastBlock{1024};
    int64_t m_read = 0;
    bool m_primed = false;
    double m_rate = 48000;
};

} // namespace quorvane
