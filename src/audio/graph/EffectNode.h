#pragma once

#include "audio/graph/EffectUnit.h"
#include "audio/graph/Node.h"

#include <atomic>
#include <memory>

namespace quorvane::audio {

/// Runs its one input through a DSP unit. Bypassed, it passes the input on bit for bit.
///
/// Thread contract: setBypass() and unit() on the main thread.
class EffectNode : public Node {
public:
    explicit EffectNode(std::unique_ptr<EffectUnit> unit);

    int maxInputs() const override { return 1; }
    EffectUnit* unit() const { return m_unit.get(); }

    void setBypass(bool bypass) { m_bypass.store(bypass, std::memory_order_relaxed); }
    bool bypass() const { return m_bypass.load(std::memory_order_relaxed); }

protected:
    void prepare(double sampleRate, int channels, int blockFrames) override;
    void process(std::span<Node* const> inputs, int frames) override;

private:
    std::unique_ptr<EffectUnit> m_unit;
    std::atomic<bool> m_bypass{false};
};

} // namespace quorvane::audio
