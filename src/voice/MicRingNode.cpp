/*
 * Copies each block from the shared ring through a mono buffer to every output channel, counting
 * the blocks the ring could not supply and publishing the current lag.
 */
#include "voice/MicRingNode.h"

#include "voice/MicRing.h"

#include <algorithm>

namespace quorvane {

// m_ring is declared before m_lag, so it is already set when m_lag's start position is read.
MicRingNode::MicRingNode(std::shared_ptr<const MicRing> ring)
    : m_ring(std::move(ring)), m_lag(m_ring->writePosition())
{}

void MicRingNode::prepare(double sampleRate, int channels, int blockFrames)
{
    Node::prepare(sampleRate, channels, blockFrames);
    m_mono.assign(size_t(blockFrames), 0.0f);
}

void MicRingNode::process(std::span<Node* const>, int frames)
{
    if (!m_ring->read(m_lag, m_mono.data(), frames, {renderCallSerial(), renderCallFrames()}))
        m_silent.fetch_add(1, std::memory_order_relaxed);
    m_lagFrames.store(m_lag.lag(), std::memory_order_relaxed);
    audio::AudioBuffer& out = outputBuffer();
    for (int c = 0; c < out.channels(); ++c)
        std::copy_n(m_mono.data(), frames, out.channel(c));
}

} // namespace quorvane
