#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

namespace quorvane {

/// The live microphone's sample ring: one writer (the input's block handler) and any number
/// of readers, each keeping its own read position, so two graphs (the station and the
/// headphones) both hear every sample. A reader stays about kLag frames behind the writer:
/// one that falls more than kLag beyond the block it needs skips ahead rather than play late,
/// and one that is lost (more than a ring behind, or ahead after the writer restarted) jumps
/// to the write position and plays a block of silence.
///
/// Thread contract: write() and restart() from the writer only (restart() while the input is
/// stopped); read() from each reader's own thread with its own position; wait-free, no
/// allocation after construction.
class MicRing {
public:
    static constexpr int64_t kFrames = 32768;
    static constexpr int64_t kMask = kFrames - 1;
    /// The frames a reader keeps between itself and the writer.
    static constexpr int64_t kLag = 256;

    MicRing();
    MicRing(const MicRing&) = delete;
    MicRing& operator=(const MicRing&) = delete;

    /// Appends `frames` mono samples; the new write position is published after them.
    void write(const float* samples, int64_t frames);
    /// Frames written since the last restart.
    int64_t writePosition() const { return m_written.load(std::memory_order_acquire); }
    /// Puts the write position back to 0 for a new run of the input.
    void restart() { m_written.store(0, std::memory_order_release); }

    /// Reads `frames` samples into `out` for the reader at `*position`, moving it on. False
    /// when the block is silence (out is zeroed): the writer is not far enough ahead (the
    /// position waits), or the reader was lost (the position jumps to the writer).
    bool read(int64_t* position, float* out, int64_t frames) const;

private:
    std::vector<float> m_samples;
    std::atomic<int64_t> m_written{0};
};

} // namespace quorvane
