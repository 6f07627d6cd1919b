#pragma once

#include "audio/graph/Node.h"
#include "audio/rt/SampleRing.h"

#include <atomic>
#include <cstdint>
#include <memory>

namespace quorvane::audio {

/// Plays what another thread writes into a ring, for example a microphone input. A ring of
/// one channel is heard on every channel. When the ring holds less than a block the node
/// plays silence, leaves the ring alone and counts an underrun; when the writer is far ahead (more than
/// `maxLagFrames` beyond the block it needs) the node skips the oldest frames, so the voice never lags.
///
/// Thread contract: constructed on the main thread; this node is the ring's only reader.
class SourceNode : public Node {
public:
    /// `maxLagFrames` 0 keeps every frame, however late.
    explicit SourceNode(std::shared_ptr<SampleRing> ring, int64_t maxLagFrames = 0);

    const std::shared_ptr<SampleRing>& ring() const { return m_ring; }
    int64_t underruns() const { return m_underruns.load(std::memory_order_relaxed); }

protected:
    void prepare(double sampleRate, int channels, int blockFrames) override;
    void process(std::span<Node* const> inputs, int frames) override;

private:
    std::shared_ptr<SampleRing> m_ring;
    const int64_t m_maxLag;
    AudioBuffer m_scratch;
    std::atomic<int64_t> m_underruns{0};
};

} // namespace quorvane::audio
