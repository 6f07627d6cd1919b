/*
 * Copies the first input into the node's own buffer and lets the unit work there in place, so
 * other readers of that input still get it unchanged; with no input it outputs silence.
 */
#include "audio/graph/EffectNode.h"

#include <algorithm>

namespace quorvane::audio {

EffectNode::EffectNode(std::unique_ptr<EffectUnit> unit) : m_unit(std::move(unit)) {}

void EffectNode::prepare(double sampleRate, int channels, int blockFrames)
{
    Node::prepare(sampleRate, channels, blockFrames);
    if (m_unit)
        m_unit->prepare(sampleRate, channels, blockFrames);
}

void EffectNode::process(std::span<Node* const> inputs, int frames)
{
    AudioBuffer& out = outputBuffer();
    if (inputs.empty()) {
        out.clear(frames);
        return;
    }
    out.copyFrom(inputs[0]->output(), frames);
    // Bypassed, the unit isn't called at all, so its state stands still meanwhile.
    if (m_unit && !m_bypass.load(std::memory_order_relaxed))
        m_unit->process(out.data(), out.channels(), frames);
}

} // namespace quorvane::audio
