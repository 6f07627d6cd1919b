#include "StationFXChain.h"

#include "graph/Graph.h"
#include "graph/MixerNode.h"

#include <algorithm>

namespace quorvane {

const std::array<const char*, StationFXSettings::kBandCount> StationFXChain::kBandLabels = {
    "60", "150", "400", "1K", "2.5K", "5K", "10K"};

void StationFXChain::apply(const StationFXSettings& s)
{
    Parameters& p = m_params;
    p.eqBypassed = !s.eqOn;
    p.highPassHz = std::max(s.lowCutHz, 20.0f);
    const size_t bands = std::min(s.gains.size(), size_t(StationFXSettings::kBandCount));
    for (size_t k = 0; k < bands; ++k)
        p.bandGainsDB[k] = s.gains[k];
    p.eqGlobalGainDB = s.eqOn ? s.outputDB : 0.0f;

    const bool sendActive = s.reverbOn && s.send > 0.001f;
    p.sendVolume = sendActive ? s.send : 0.0f;
    p.reverbBypassed = !sendActive;
    p.sendHighPassHz = s.reverbLowCutHz;
    p.sendLowPassHz = s.dampingHz;

    p.wetPercent = 100;
    p.reverbGainDB = 2;
    p.minDelaySeconds = std::clamp(s.preDelayMs / 1000.0f, 0.0001f, 1.0f);
    p.maxDelaySeconds = std::max(std::min(s.sizeMs / 1000.0f, 1.0f), p.minDelaySeconds + 0.001f);
    p.decayAt0HzSeconds = std::clamp(s.decay, 0.05f, 20.0f);
    p.decayAtNyquistSeconds = std::clamp(s.decay * s.brightness, 0.05f, 20.0f);
    p.randomizeReflections = 600;
    push();
}

void StationFXChain::attach(audio::Graph& graph)
{
    m_out = graph.add<audio::MixerNode>();
    push();
}

audio::Node* StationFXChain::input() const
{
    return m_out;
}

audio::Node* StationFXChain::output() const
{
    return m_out;
}

void StationFXChain::push()
{
    if (!m_out)
        return;
}

} // namespace quorvane
