#include "playout/StreamVoice.h"

#include <algorithm>

namespace quorvane {

StreamVoice::StreamVoice(int channels, int blockFrames)
    : m_ring(2, kRingFrames), m_voice(2, blockFrames), m_mixed(channels, blockFrames)
{}

void StreamVoice::setMonitored(bool monitored)
{
    m_monitored.store(monitored, std::memory_order_release);
    // The reader owns the ring's read side: it drops what is there at its next block.
    m_flush.store(true, std::memory_order_release);
}

void StreamVoice::write(const Block& block)
{
    if (block.frames < 1 || block.channelCount < 1 || m_monitored.load(std::memory_order_acquire))
        return;
    const float* const channels[2] = {block.channels[0], block.channels[std::min(1, block.channelCount - 1)]};
    // A full ring means the stream stopped reading; the voice that does not fit is dropped
    // and the reader trims what it finds to the allowed lag.
    m_ring.writePlanar(channels, block.frames);
}

StreamVoice::Block StreamVoice::mixInto(const Block& music)
{
    if (m_flush.exchange(false, std::memory_order_acq_rel))
        m_ring.discard(m_ring.readable());
    if (m_monitored.load(std::memory_order_acquire) || music.frames < 1 ||
        music.frames > m_mixed.capacity() || music.channelCount > m_mixed.channels())
        return music;
    const int64_t n = music.frames;
    const int64_t maxLag = StreamVoice::maxLag(music.sampleRate, n);
    int64_t available = m_ring.readable();
    if (available > maxLag) {
        m_ring.discard(available - maxLag);
        available = maxLag;
    }
    const int64_t count = std::min(available, n);
    if (count <= 0)
        return music;
    m_ring.readPlanar(m_voice.data(), count);
    const float master = m_master.load(std::memory_order_relaxed);
    for (int c = 0; c < music.channelCount; ++c) {
        float* out = m_mixed.channel(c);
        std::copy_n(music.channels[c], n, out);
        const float* voice = m_voice.channel(std::min(c, 1));
        for (int64_t j = 0; j < count; ++j)
            out[j] += voice[j] * master;
    }
    Block mixed = music;
    mixed.channels = m_mixed.data();
    return mixed;
}

int64_t StreamVoice::maxLag(double sampleRate, int64_t blockFrames)
{
    const int64_t quarter = int64_t(sampleRate * 0.25) + blockFrames;
    return std::max<int64_t>(0, std::min(quarter, kRingFrames - blockFrames));
}

} // namespace quorvane
