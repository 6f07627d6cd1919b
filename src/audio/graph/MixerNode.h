#pragma once

#include "audio/graph/Node.h"

namespace quorvane::audio {

/// Sums any number of inputs. Each input arrives at its own node's volume (the per-input
/// volume); the mixer's own volume is its output volume.
class MixerNode : public Node {
public:
    MixerNode() = default;
    int maxInputs() const override { return -1; }

protected:
    void process(std::span<Node* const> inputs, int frames) override;
};

} // namespace quorvane::audio
