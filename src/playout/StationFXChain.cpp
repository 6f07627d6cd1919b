/*
 * Turns station settings into unit parameters in two steps: apply() limits the values and stores
 * them in m_params, and push() copies m_params to the equaliser, the send and the reverb. attach()
 * builds the units and ends with a push(), so apply() may come before or after it. input() and
 * output() give null until attach() has run, so the chain can be wired in only afterwards.
 */
#include "playout/StationFXChain.h"

#include "audio/dsp/Equalizer.h"
#include "audio/dsp/Reverb.h"
#include "audio/graph/EffectNode.h"
#include "audio/graph/Graph.h"
#include "audio/graph/MixerNode.h"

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

    // A send of 0.001 or less counts as off, so the reverb is bypassed then even with reverbOn
    // set.
    const bool sendActive = s.reverbOn && s.send > 0.001f;
    // The send is a share of the signal: never more of it than there is, whatever a caller
    // hands over.
    p.sendVolume = sendActive ? std::min(s.send, 1.0f) : 0.0f;
    p.reverbBypassed = !sendActive;
    p.sendHighPassHz = s.reverbLowCutHz;
    p.sendLowPassHz = s.dampingHz;

    // Fully wet, because the dry signal already reaches m_out straight from the equaliser; a lower
    // mix would add a second, filtered copy of it.
    p.wetPercent = 100;
    p.reverbGainDB = 2;
    p.minDelaySeconds = std::clamp(s.preDelayMs / 1000.0f, 0.0001f, 1.0f);
    // The longest delay must stay above the shortest: a pre-delay of 50 ms with a size of 40 ms
    // gives 0.05 s and 0.051 s, not 0.04 s.
    p.maxDelaySeconds = std::max(std::min(s.sizeMs / 1000.0f, 1.0f), p.minDelaySeconds + 0.001f);
    p.decayAt0HzSeconds = std::clamp(s.decay, 0.05f, 20.0f);
    p.decayAtNyquistSeconds = std::clamp(s.decay * s.brightness, 0.05f, 20.0f);
    p.randomizeReflections = 600;
    push();
}

void StationFXChain::attach(audio::Graph& graph)
{
    using audio::FilterType;
    auto eq = std::make_unique<audio::Equalizer>(8);
    eq->setBand(0, {FilterType::highPass, 25, 0.5f, 0, false});
    // Slot 0 holds the high-pass, so gain band n sits in slot n and uses index n - 1 of the
    // arrays.
    for (int band = 1; band <= StationFXSettings::kBandCount; ++band) {
        const FilterType type = band == 1   ? FilterType::lowShelf
                                : band == 7 ? FilterType::highShelf
                                            : FilterType::parametric;
        eq->setBand(band, {type, kBandFreqs[size_t(band - 1)], 1.2f, 0, false});
    }
    // Taken before the move hands the unit over; push() reaches it through this pointer.
    m_eq = eq.get();
    m_eqNode = graph.add<audio::EffectNode>(std::move(eq));

    auto filter = std::make_unique<audio::Equalizer>(2);
    filter->setBand(0, {FilterType::highPass, 300, 0.5f, 0, false});
    filter->setBand(1, {FilterType::lowPass, 8000, 0.5f, 0, false});
    m_filter = filter.get();
    m_filterNode = graph.add<audio::EffectNode>(std::move(filter));

    auto reverb = std::make_unique<audio::Reverb>();
    m_reverb = reverb.get();
    m_reverbNode = graph.add<audio::EffectNode>(std::move(reverb));

    m_out = graph.add<audio::MixerNode>();
    m_send = graph.add<audio::MixerNode>();
    graph.connect(m_eqNode, m_out);
    graph.connect(m_eqNode, m_send);
    graph.connect(m_send, m_filterNode);
    graph.connect(m_filterNode, m_reverbNode);
    graph.connect(m_reverbNode, m_out);
    push();
}

audio::Node* StationFXChain::input() const
{
    return m_eqNode;
}

audio::Node* StationFXChain::output() const
{
    return m_out;
}

void StationFXChain::push()
{
    // Before attach() there are no units, and m_params keeps the values. Testing m_eq alone is
    // enough, since attach() sets the other pointers before it calls push().
    if (!m_eq)
        return;
    using audio::FilterType;
    const Parameters& p = m_params;
    m_eqNode->setBypass(p.eqBypassed);
    m_eq->setBand(0, {FilterType::highPass, p.highPassHz, 0.5f, 0, false});
    for (int band = 1; band <= StationFXSettings::kBandCount; ++band) {
        // Reading the band back keeps the type and frequency attach() gave it, so only the gain
        // changes.
        audio::Equalizer::Band b = m_eq->band(band);
        b.gain = p.bandGainsDB[size_t(band - 1)];
        m_eq->setBand(band, b);
    }
    m_eq->setGlobalGain(p.eqGlobalGainDB);

    m_send->setVolume(p.sendVolume);
    m_reverbNode->setBypass(p.reverbBypassed);
    m_filter->setBand(0, {FilterType::highPass, p.sendHighPassHz, 0.5f, 0, false});
    m_filter->setBand(1, {FilterType::lowPass, p.sendLowPassHz, 0.5f, 0, false});

    audio::Reverb::Parameters r;
    r.dryWetMix = p.wetPercent;
    r.gain = p.reverbGainDB;
    r.minDelayTime = p.minDelaySeconds;
    r.maxDelayTime = p.maxDelaySeconds;
    r.decayTimeAt0Hz = p.decayAt0HzSeconds;
    r.decayTimeAtNyquist = p.decayAtNyquistSeconds;
    r.randomizeReflections = p.randomizeReflections;
    m_reverb->setParameters(r);
}

} // namespace quorvane
