#pragma once

#include "audio/graph/Node.h"

#include <memory>
#include <vector>

namespace quorvane {

class StereoRing;

/// The headphone graph's player of the station programme: reads its StereoRing, left on
/// the first channel and right on the others; silence while the ring waits for the writer.
///
/// Thread contract: made on the main thread; rendered by its graph's render thread, the
/// ring's one reader.
class StereoRingNode : public audio::Node {
public:
    explicit StereoRingNode(std::shared_ptr<StereoRing> ring);

protected:
    void prepare(double sampleRate, int channels, int blockFrames) override;
    void process(std::span<Node* const> inputs, int frames) override;

private:
    std::shared_ptr<StereoRing> m_ring;
    std::vector<float> m_right; // a mono graph's unheard right side
};

} // namespace quorvane
