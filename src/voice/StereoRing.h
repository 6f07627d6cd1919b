#pragma once

#include "voice/LiveLag.h"
#include "voice/WriteBursts.h"

#include <atomic>
#include <cstdint>
#include <memory>

namespace quorvane {

/// The station programme on its way to the headphones: one writer (the engine's programme
/// subscriber) and one reader (the headphone graph), which keeps its LiveLag behind the
/// writer: as far as the headphone output's bursts and the programme's blocks need, so the
/// headset plays without gaps whatever either output's buffer.
///
/// The samples are relaxed atomics, and a copy the writer may have lapped is re-checked and
/// played as silence (see MicRing).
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
    /// Reads `frames` frames, a block of the render call `call`; false (and zeros) while the
    /// reader gathers its lag or its writer stopped.
    bool read(float* left, float* right, int64_t frames, LiveLag::Call call = {});

private:
    std::unique_ptr<std::atomic<float>[]> m_left;
    std::unique_ptr<std::atomic<float>[]> m_right;
    std::atomic<int64_t> m_written{0};
    WriteBursts m_bursts;
    LiveLag m_lag;
    double m_rate = 48000;
};

} // namespace quorvane
