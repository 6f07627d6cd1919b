#pragma once

#include "audio/graph/Node.h"
#include "voice/LiveLag.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace quorvane {

class MicRing;

/// A graph's reader of the live microphone's ring: the mono voice on every channel. Its read
/// position starts at the ring's write position when the node is made and is kept across the
/// input's stops and starts (its LiveLag resynchronises it); the lag it keeps follows the
/// bursts its own graph's output asks for.
///
/// Thread contract: made on the main thread; rendered by its graph's render thread.
class MicRingNode : public audio::Node {
public:
    explicit MicRingNode(std::shared_ptr<const MicRing> ring);

    /// Blocks rendered as silence (the writer not ahead enough, or a resynchronisation).
    int64_t silentBlocks() const { return m_silent.load(std::memory_order_relaxed); }
    /// The frames it keeps in hand at the start of a burst, as last decided (any thread).
    int64_t lagFrames() const { return m_lagFrames.load(std::memory_order_relaxed); }

protected:
    void prepare(double sampleRate, int channels, int blockFrames) override;
    void process(std::span<Node* const> inputs, int frames) override;

private:
    std::shared_ptr<const MicRing> m_ring;
    LiveLag m_lag; // render thread only, after construction
    std::vector<float> m_mono;
    std::atomic<int64_t> m_silent{0};
    std::atomic<int64_t> m_lagFrames{0};
};

} // namespace quorvane
