#pragma once

#include "audio/graph/FrameSource.h"

#include <memory>
#include <vector>

namespace quorvane::audio {

/// A source whose frames from one start frame on are already read into memory, so that a
/// player's preroll from that frame is a copy rather than a decode and a start costs the main
/// thread next to nothing. Past the frames it holds it reads on from the source it wraps,
/// seeking that source first when a read elsewhere moved it. The held frames stay for every
/// later segment from the same start (each press of a cart pad starts at frame 0).
///
/// Thread contract: that of a FrameSource; prime() reads, so it runs on a worker thread.
class PrimedSource final : public FrameSource {
public:
    /// Seeks `source` to `startFrame` and reads up to `frames` frames of it. When nothing can
    /// be read there, `source` comes back as it is, so the preroll that follows reports the
    /// fault in its own words.
    static std::unique_ptr<FrameSource> prime(std::unique_ptr<FrameSource> source, int64_t startFrame,
                                              int64_t frames);

    int channels() const override { return m_channels; }
    bool seekToFrame(int64_t frame) override;
    int64_t read(float* interleaved, int64_t frames) override;
    int64_t estimatedFrames() const override { return m_inner->estimatedFrames(); }

private:
    PrimedSource(std::unique_ptr<FrameSource> inner, int64_t startFrame, std::vector<float> frames,
                 bool reachesEnd);
    bool inHead(int64_t frame) const { return frame >= m_headStart && frame < m_headStart + m_headFrames; }

    std::unique_ptr<FrameSource> m_inner;
    const int m_channels;
    const int64_t m_headStart;
    const int64_t m_headFrames;
    const std::vector<float> m_head; // interleaved
    const bool m_reachesEnd;         // the source ended within the held frames
    int64_t m_next;                  // the frame the next read returns
    int64_t m_innerAt;               // the frame the wrapped source reads next
};

} // namespace quorvane::audio
