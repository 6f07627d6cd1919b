/*
 * Runs a node's process() and then applies its volume in place to the block just rendered. The
 * scope classes keep per-thread facts about the running render, which nodes read through the
 * static getters; each scope saves the earlier values and restores them, so scopes must end in
 * reverse order.
 */
#include "audio/graph/Node.h"

namespace quorvane::audio {

namespace {
thread_local bool t_offline = false;
thread_local uint64_t t_callCount = 0;
thread_local uint64_t t_callSerial = 0;
thread_local int64_t t_callFrames = 0;
} // namespace

Node::OfflineScope::OfflineScope(bool offline) : m_previous(t_offline)
{
    t_offline = offline;
}

Node::OfflineScope::~OfflineScope()
{
    t_offline = m_previous;
}

bool Node::renderingOffline()
{
    return t_offline;
}

Node::CallScope::CallScope(int64_t frames) : m_previousSerial(t_callSerial), m_previousFrames(t_callFrames)
{
    // The count never goes back, while the serial does: a call nested in call 1 gets 2, the outer
    // one reads 1 again afterwards, and the next call gets 3.
    t_callSerial = ++t_callCount;
    t_callFrames = frames;
}

Node::CallScope::~CallScope()
{
    t_callSerial = m_previousSerial;
    t_callFrames = m_previousFrames;
}

uint64_t Node::renderCallSerial()
{
    return t_callSerial;
}

int64_t Node::renderCallFrames()
{
    return t_callFrames;
}

void Node::prepare(double sampleRate, int channels, int blockFrames)
{
    m_rate = sampleRate;
    m_output.resize(channels, blockFrames);
}

void Node::renderBlock(std::span<Node* const> inputs, int frames)
{
    process(inputs, frames);
    const float target = m_volume.load(std::memory_order_relaxed);
    // The first block plays at the volume the node was given before it ever rendered: there
    // is nothing earlier to glide from (a glide from 1 would open with a burst at full level).
    if (!m_rendered ||
        (m_jump.load(std::memory_order_relaxed) && m_jump.exchange(false, std::memory_order_acq_rel))) {
        m_appliedVolume = target;
        m_rendered = true;
    }
    const float start = m_appliedVolume;
    // Scaling would change nothing here, but the applied volume still moves on, so the next
    // audible block starts from it.
    if ((start == 1.0f && target == 1.0f) || m_silent) {
        m_appliedVolume = target;
        return;
    }
    const float step = frames > 0 ? (target - start) / float(frames) : 0.0f;
    for (int c = 0; c < m_output.channels(); ++c) {
        float* p = m_output.channel(c);
        if (start == target) {
            for (int i = 0; i < frames; ++i)
                p[i] *= target;
        } else {
            // With i + 1 the last frame lands on the target: from 0 to 1 over 4 frames gives 0.25,
            // 0.5, 0.75, 1.
            for (int i = 0; i < frames; ++i)
                p[i] *= start + step * float(i + 1);
        }
    }
    m_appliedVolume = target;
}

} // namespace quorvane::audio
