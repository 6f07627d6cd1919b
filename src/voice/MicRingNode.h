#pragma once

#include "audio/graph/Node.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace quorvane {

class MicRing;

/// A graph's reader of the live microphone's ring: the mono voice on every channel. Its read
/// position starts at the ring's write position when the node is made and is kept across the
/// input's stops and starts (the ring's rules resynchronise it).
///
/// Thread contract: made on the main thread; rendered by its graph's render thread.
class MicRingNode : public audio::Node {
public:
    explicit MicRingNode(std::shared_ptr<const MicRing> ring);

    /// Blocks rendered as silence (the writer not ahead enough, or a resynchronisation).
    int64_t silentBlocks() const { return m_silent.load(std::memory_order_relaxed); }

protected:
    void prepare(double sampleRate, int channels, int blockFrames) override;
    void process(std::span<Node* const> inputs, int frames) override;

private:
    std::shared_ptr<const MicRing> m_ring;
    int64_t m_position; // render thread only, after construction
    std::vector<float> m_mono;
    std::atomic<int64_t> m_silent{0};
};

} // namespace quorvane
