/*
 * Feeds a graph's output buffer from the ring, one read per block, and spreads the right side over
 * any further channels.
 */
#include "voice/StereoRingNode.h"

#include "voice/StereoRing.h"

#include <algorithm>

namespace quorvane {

StereoRingNode::StereoRingNode(std::shared_ptr<StereoRing> ring) : m_ring(std::move(ring)) {}

void StereoRingNode::prepare(double sampleRate, int channels, int blockFrames)
{
    Node::prepare(sampleRate, channels, blockFrames);
    // Sized here so that process() need not allocate; with two or more channels the output's own
    // second channel is used instead.
    m_right.assign(size_t(channels > 1 ? 0 : blockFrames), 0.0f);
}

void StereoRingNode::process(std::span<Node* const>, int frames)
{
    audio::AudioBuffer& out = outputBuffer();
    float* right = out.channels() > 1 ? out.channel(1) : m_right.data();
    // The result can be ignored, as a failed read has already filled both sides with zeros.
    m_ring->read(out.channel(0), right, frames, {renderCallSerial(), renderCallFrames()});
    for (int c = 2; c < out.channels(); ++c)
        std::copy_n(right, frames, out.channel(c));
}

} // namespace quorvane
