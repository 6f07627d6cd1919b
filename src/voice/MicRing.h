#pragma once

#include "voice/LiveLag.h"
#include "voice/WriteBursts.h"

#include <atomic>
#include <cstdint>
#include <memory>

namespace quorvane {

/// The live microphone's sample ring: one writer (the input's block handler) and any number
/// of readers, each keeping its own LiveLag, so two graphs (the station and the headphones)
/// both hear every sample, each as far behind the writer as its own output's bursts need.
///
/// The samples are relaxed atomics: a reader held off its core may copy samples a lapping
/// writer is overwriting, and it then sees, on re-reading the write position after the copy,
/// that it was lapped and plays silence instead.
///
/// Thread contract: write() and restart() from the writer only (restart() while the input is
/// stopped); read() from each reader's own thread with its own LiveLag; wait-free, no
/// allocation after construction.
class MicRing {
public:
    static constexpr int64_t kFrames = 32768;
    static constexpr int64_t kMask = kFrames - 1;
    /// The largest block one write() may hold (the input never hands over more at once).
    static constexpr int64_t kLargestWrite = 8192;

    MicRing();
    MicRing(const MicRing&) = delete;
    MicRing& operator=(const MicRing&) = delete;

    /// Appends `frames` mono samples (at most kLargestWrite), written at `now`; the new write
    /// position is published after them.
    void write(const float* samples, int64_t frames,
               WriteBursts::Clock::time_point now = WriteBursts::Clock::now());
    /// Frames written since the last restart.
    int64_t writePosition() const { return m_written.load(std::memory_order_acquire); }
    /// The most the writer delivered in one go since the last restart: the input's fragment
    /// as the server grants it, or several when it hands them over together.
    int64_t largestDelivery() const { return m_bursts.largest(); }
    /// Puts the write position back to 0 for a new run of the input.
    void restart();

    /// Reads `frames` samples into `out` for `reader`, a block of the render call `call`.
    /// False when the block is silence (out is zeroed): the reader is gathering its lag, its
    /// writer stopped, or it was lost (see LiveLag).
    bool read(LiveLag& reader, float* out, int64_t frames, LiveLag::Call call = {}) const;

private:
    std::unique_ptr<std::atomic<float>[]> m_samples;
    std::atomic<int64_t> m_written{0};
    mutable WriteBursts m_bursts;
};

} // namespace quorvane
