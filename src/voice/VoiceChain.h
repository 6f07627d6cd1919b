#pragma once

#include "voice/VoiceFXSettings.h"

#include <memory>
#include <optional>

namespace quorvane {

namespace audio {
class Delay;
class Dynamics;
class EffectNode;
class Equalizer;
class Graph;
class Reverb;
} // namespace audio

/// The voice's colour as four effect nodes in a row: a six-band equaliser, the dynamics
/// processor, a delay and a reverb, driven by VoiceFXSettings. Every user of the voice builds
/// its own chain in its own graph: the live microphone path, the voice monitor, each offline
/// render of a take.
///
/// A user calls, in this order: the constructor, attach(graph), connects its own source to
/// input(), connectInternally(graph), connects output() to its destination, and apply();
/// then apply() again on every new settings value (VoiceFXStore::settingsChanged()).
///
/// Thread contract: main thread (or the one thread that owns an offline graph); the graph's
/// render thread reads the units' parameters through their own hand-over.
class VoiceChain {
public:
    /// Bands of the equaliser: the high-pass, then the five tone bands.
    static constexpr int kBands = 6;

    /// Builds the four units; they join a graph in attach().
    VoiceChain();
    ~VoiceChain();
    VoiceChain(const VoiceChain&) = delete;
    VoiceChain& operator=(const VoiceChain&) = delete;

    /// Adds the equaliser, compressor, delay and reverb nodes, in that order, to `graph`.
    /// Once only; the nodes then belong to the graph.
    void attach(audio::Graph& graph);
    /// Clears what each node feeds and wires equaliser → compressor → delay → reverb.
    void connectInternally(audio::Graph& graph);

    /// Sets every unit from `settings`. With `enabled` clear every node is bypassed.
    void apply(const VoiceFXSettings& settings);

    /// How long the delay and reverb ring on after the voice ends, in seconds (0 … 6).
    static double tailSeconds(const VoiceFXSettings& settings);

    /// The chain's ends (null before attach()).
    audio::EffectNode* input() const { return m_eqNode; }
    audio::EffectNode* output() const { return m_reverbNode; }

    audio::EffectNode* eqNode() const { return m_eqNode; }
    audio::EffectNode* compressorNode() const { return m_compressorNode; }
    audio::EffectNode* delayNode() const { return m_delayNode; }
    audio::EffectNode* reverbNode() const { return m_reverbNode; }
    audio::Equalizer& eq() const { return *m_eq; }
    audio::Dynamics& compressor() const { return *m_compressor; }
    audio::Delay& delay() const { return *m_delay; }
    audio::Reverb& reverb() const { return *m_reverb; }

    /// The room whose settings the reverb holds; none until the first apply().
    std::optional<VoiceFXSettings::ReverbRoom> loadedRoom() const { return m_loadedRoom; }
    /// How many times a room has been loaded into the reverb.
    int roomLoads() const { return m_roomLoads; }

private:
    void pushBypass();

    // Owned until attach() hands them to their nodes.
    std::unique_ptr<audio::Equalizer> m_ownEq;
    std::unique_ptr<audio::Dynamics> m_ownCompressor;
    std::unique_ptr<audio::Delay> m_ownDelay;
    std::unique_ptr<audio::Reverb> m_ownReverb;

    audio::Equalizer* m_eq;
    audio::Dynamics* m_compressor;
    audio::Delay* m_delay;
    audio::Reverb* m_reverb;
    audio::EffectNode* m_eqNode = nullptr;
    audio::EffectNode* m_compressorNode = nullptr;
    audio::EffectNode* m_delayNode = nullptr;
    audio::EffectNode* m_reverbNode = nullptr;

    bool m_enabled = true;
    bool m_delayOn = false;
    bool m_reverbOn = false;
    std::optional<VoiceFXSettings::ReverbRoom> m_loadedRoom;
    int m_roomLoads = 0;
};

} // namespace quorvane
