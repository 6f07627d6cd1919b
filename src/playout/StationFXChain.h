#pragma once

#include "playout/StationFXSettings.h"

#include <array>

namespace quorvane {

namespace audio {
class EffectNode;
class Equalizer;
class Graph;
class MixerNode;
class Node;
class Reverb;
} // namespace audio

/// The station-wide colour between the engine's post mix and its main mixer: an equaliser
/// (a high-pass and seven bands) on the whole programme, and a reverb on a send whose return
/// joins the dry signal. `apply` turns settings into the units' parameters. Main thread.
class StationFXChain {
public:
    /// Frequencies of the seven gain bands, and the labels the station sound screen shows.
    static constexpr std::array<float, StationFXSettings::kBandCount> kBandFreqs = {60,   150,  400,  1000,
                                                                                    2500, 5000, 10000};
    static const std::array<const char*, StationFXSettings::kBandCount> kBandLabels;

    /// What the units are set to.
    struct Parameters {
        bool eqBypassed = true;
        float highPassHz = 25;
        std::array<float, StationFXSettings::kBandCount> bandGainsDB{};
        float eqGlobalGainDB = 0;
        /// Output volume of the send mixer (0 = nothing reaches the reverb).
        float sendVolume = 0;
        bool reverbBypassed = true;
        float sendHighPassHz = 300;
        float sendLowPassHz = 8000;
        float wetPercent = 100;
        float reverbGainDB = 2;
        float minDelaySeconds = 0.02f;
        float maxDelaySeconds = 0.06f;
        float decayAt0HzSeconds = 1.8f;
        float decayAtNyquistSeconds = 1.08f;
        float randomizeReflections = 600;
    };

    /// Sets every unit parameter from `settings`. A gain list shorter than seven leaves the
    /// remaining bands as they were; entries past the seventh are ignored.
    void apply(const StationFXSettings& settings);

    const Parameters& parameters() const { return m_params; }

    /// Adds the chain's nodes to `graph` and wires them inside: the equaliser feeds the dry
    /// input of `out` and the send; the send runs through the reverb's filters into the
    /// reverb, whose return joins `out`. The caller connects input() and output().
    void attach(audio::Graph& graph);
    audio::Node* input() const;
    audio::Node* output() const;

private:
    void push();

    Parameters m_params;
    audio::EffectNode* m_eqNode = nullptr;
    audio::Equalizer* m_eq = nullptr;
    audio::MixerNode* m_out = nullptr;
    audio::MixerNode* m_send = nullptr;
    audio::EffectNode* m_filterNode = nullptr;
    audio::Equalizer* m_filter = nullptr;
    audio::EffectNode* m_reverbNode = nullptr;
    audio::Reverb* m_reverb = nullptr;
};

} // namespace quorvane
