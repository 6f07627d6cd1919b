#pragma once

#include "audio/graph/FrameSource.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <vector>

namespace quorvane::test {

/// Interleaved frames held in memory, played by a PlayerNode as a file would be. Reads past
/// `gateFrame` return nothing (without ending the material) until the gate opens, which
/// stands for a reader that has fallen behind; `atGate` says the reader is held there.
/// `failAt` makes reads from that frame fail.
class MemorySource : public audio::FrameSource {
public:
    MemorySource(std::vector<float> interleaved, int channels)
        : m_data(std::move(interleaved)), m_channels(channels)
    {}

    int channels() const override { return m_channels; }
    int64_t frames() const { return int64_t(m_data.size()) / m_channels; }
    bool seekToFrame(int64_t frame) override
    {
        if (frame < 0 || frame >= frames())
            return false;
        m_pos = frame;
        return true;
    }
    int64_t read(float* out, int64_t n) override
    {
        if (m_pos >= failAt)
            return -1;
        int64_t end = std::min(frames(), m_pos + n);
        if (!gateOpen.load())
            end = std::min(end, gateFrame);
        if (end <= m_pos)
            return gateOpen.load() || m_pos >= frames() ? 0 : waitForGate(out, n);
        std::copy(m_data.begin() + m_pos * m_channels, m_data.begin() + end * m_channels, out);
        const int64_t got = end - m_pos;
        m_pos = end;
        return got;
    }
    int64_t estimatedFrames() const override { return frames(); }

    /// Lets the reader past `gateFrame`.
    void openGate()
    {
        gateOpen.store(true);
        gateOpen.notify_all();
    }

    int64_t gateFrame = INT64_MAX;
    std::atomic<bool> gateOpen{true};
    std::atomic<bool> atGate{false};
    int64_t failAt = INT64_MAX;

private:
    int64_t waitForGate(float* out, int64_t n)
    {
        // The reader thread sits here while the gate is shut, as behind a slow disk.
        atGate.store(true);
        gateOpen.wait(false);
        atGate.store(false);
        return read(out, n);
    }

    std::vector<float> m_data;
    int m_channels;
    int64_t m_pos = 0;
};

/// Stereo frames whose left and right samples are the frame number + 1 (so every frame is
/// non-zero and tells where it came from) and minus that.
inline std::vector<float> numberedFrames(int64_t frames)
{
    std::vector<float> out(size_t(frames) * 2);
    for (int64_t i = 0; i < frames; ++i) {
        out[size_t(2 * i)] = float(i + 1);
        out[size_t(2 * i + 1)] = -float(i + 1);
    }
    return out;
}

/// A stereo signal of one constant value.
inline std::vector<float> constantFrames(int64_t frames, float value)
{
    return std::vector<float>(size_t(frames) * 2, value);
}

} // namespace quorvane::test
