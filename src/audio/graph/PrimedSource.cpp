/*
 * Reads a stretch of a source into memory, then serves reads from that copy and passes to the
 * wrapped source beyond it. Two positions tie this together: m_next is where the caller is,
 * m_innerAt where the wrapped source is. They drift apart while held frames are served, and read()
 * brings them together before it touches the wrapped source.
 */
#include "audio/graph/PrimedSource.h"

#include <algorithm>

namespace quorvane::audio {

std::unique_ptr<FrameSource> PrimedSource::prime(std::unique_ptr<FrameSource> source, int64_t startFrame,
                                                 int64_t frames)
{
    if (!source || frames < 1 || !source->seekToFrame(startFrame))
        return source;
    const int channels = source->channels();
    std::vector<float> head(size_t(frames) * size_t(channels));
    int64_t got = 0;
    while (got < frames) {
        const int64_t n = source->read(head.data() + size_t(got) * size_t(channels), frames - got);
        if (n < 0)
            return source;
        // The source ended early; what was read is still kept, and got < frames then records that
        // the end lies within the held frames.
        if (n == 0)
            break;
        got += n;
    }
    if (got == 0)
        return source;
    head.resize(size_t(got) * size_t(channels));
    return std::unique_ptr<FrameSource>(
        new PrimedSource(std::move(source), startFrame, std::move(head), got < frames));
}

// Members initialise in declaration order, so the frame count is taken before the vector is moved:
// 1000 samples in 2 channels make 500 frames, which leaves the wrapped source at startFrame + 500.
PrimedSource::PrimedSource(std::unique_ptr<FrameSource> inner, int64_t startFrame, std::vector<float> frames,
                           bool reachesEnd)
    : m_inner(std::move(inner)), m_channels(m_inner->channels()), m_headStart(startFrame),
      m_headFrames(int64_t(frames.size()) / m_channels), m_head(std::move(frames)), m_reachesEnd(reachesEnd),
      m_next(startFrame), m_innerAt(startFrame + m_headFrames)
{}

bool PrimedSource::seekToFrame(int64_t frame)
{
    if (inHead(frame)) {
        m_next = frame;
        return true;
    }
    // Seek now rather than at the next read, so a frame the source can't reach fails here,
    // as it would without the held frames.
    if (frame != m_innerAt && !m_inner->seekToFrame(frame))
        return false;
    m_next = frame;
    m_innerAt = frame;
    return true;
}

int64_t PrimedSource::read(float* interleaved, int64_t frames)
{
    if (frames <= 0)
        return 0;
    if (inHead(m_next)) {
        // A read stops at the end of the held frames, so it may return fewer than asked: with
        // frames 0 to 99 held and m_next at 90, a request for 64 gets 10, and the next call goes
        // on from the wrapped source.
        const int64_t n = std::min(frames, m_headStart + m_headFrames - m_next);
        const auto from = m_head.begin() + (m_next - m_headStart) * m_channels;
        std::copy(from, from + n * m_channels, interleaved);
        m_next += n;
        return n;
    }
    if (m_reachesEnd && m_next == m_headStart + m_headFrames)
        return 0;
    if (m_innerAt != m_next) {
        if (!m_inner->seekToFrame(m_next))
            return -1;
        m_innerAt = m_next;
    }
    const int64_t got = m_inner->read(interleaved, frames);
    if (got > 0) {
        m_next += got;
        m_innerAt += got;
    }
    return got;
}

} // namespace quorvane::audio
