#include "audio/graph/SourceNode.h"

#include <algorithm>

namespace quorvane::audio {

SourceNode::SourceNode(std::shared_ptr<SampleRing> ring, int64_t maxLagFrames)
    : m_ring(std::move(ring)), m_maxLag(std::max<int64_t>(0, maxLagFrames))
{}

void SourceNode::prepare(double sampleRate, int channels, int blockFrames)
{
    Node::prepare(sampleRate, channels, blockFrames);
    m_scratch.resize(m_ring->channels(), blockFrames);
}

void SourceNode::process(std::span<Node* const>, int frames)
{
    AudioBuffer& out = outputBuffer();
    const int64_t ready = m_ring->readable();
    if (m_maxLag > 0 && ready > m_maxLag + frames)
        m_ring->discard(ready - m_maxLag - frames);
    // A block is played whole or not at all: a short ring waits (as silence) for the writer,
    // so the voice does not break up into partial blocks.
    const int64_t got = ready >= frames ? m_ring->readPlanar(m_scratch.data(), frames) : 0;
    if (got < frames)
        m_underruns.fetch_add(1, std::memory_order_relaxed);
    for (int c = 0; c < out.channels(); ++c) {
        const float* in = m_scratch.channel(std::min(c, m_scratch.channels() - 1));
        std::copy_n(in, got, out.channel(c));
        std::fill(out.channel(c) + got, out.channel(c) + frames, 0.0f);
    }
}

} // namespace quorvane::audio
