#pragma once

#include <cstdint>

namespace quorvane::audio {

/// What a PlayerNode plays from: interleaved float frames already at the graph's rate and
/// channel count, readable from any frame. A file decoder is the usual one; tests and
/// generated material may bring their own.
///
/// Thread contract: used by one thread at a time (the player's decode-ahead thread once the
/// segment is scheduled).
class FrameSource {
public:
    virtual ~FrameSource() = default;
    virtual int channels() const = 0;
    /// The next read starts at exactly this frame; false when it cannot.
    virtual bool seekToFrame(int64_t frame) = 0;
    /// Up to `frames` frames into `interleaved`: frames written, 0 at the end, -1 on an error.
    virtual int64_t read(float* interleaved, int64_t frames) = 0;
    /// The length in frames as far as known before reading it all; 0 when unknown.
    virtual int64_t estimatedFrames() const = 0;
};

} // namespace quorvane::audio
