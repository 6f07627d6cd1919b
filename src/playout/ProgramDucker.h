#pragma once

#include "core/Models.h"

#include <array>

namespace quorvane {

/// Lowers the whole programme (both decks) under something that must be heard: the glide of
/// a ducking cart towards its level, and the side-chain keyed by the live voice or a
/// side-chain cart, which also cuts the voice band of the music. One step per engine tick.
/// Main thread; the engine owns it, decides when the side-chain is keyed, and hands it the key
/// peak it collected at each `step`.
class ProgramDucker {
public:
    /// Voice-band EQ bands of the side-chain cut.
    static constexpr std::array<float, 3> kBandFreqs = {500, 1800, 3500};
    static constexpr std::array<float, 3> kBandOctaves = {1.4f, 1.6f, 1.2f};

    /// Programme level asked for by ducking carts, 1 = no duck.
    float duckTarget() const { return m_duckTarget; }
    void setDuckTarget(float level) { m_duckTarget = level; }
    /// The key ducks the programme.
    bool sidechainOn() const { return m_sidechainOn; }
    void setSidechainOn(bool on) { m_sidechainOn = on; }
    /// How deep the keyed programme goes, how much of its voice band is cut, and how fast it
    /// comes back once the key falls silent.
    float depthDB() const { return m_depthDB; }
    float bandCutDB() const { return m_bandCutDB; }
    double releaseSeconds() const { return m_releaseSeconds; }
    void setShape(float depthDB, float bandCutDB, double releaseSeconds);

    /// The side-chain runs (keyed, or still releasing); only then is a key peak needed.
    bool sidechainActive() const { return m_sidechainOn || m_amount > 0; }
    /// One tick at `now`; `keyPeak` is the key's running peak since the last tick.
    void step(Date now, float keyPeak);

    /// The programme mixer's volume to apply.
    float programVolume() const { return m_programVolume; }
    /// Gains of the three voice bands in dB (0 or below).
    const std::array<float, 3>& bandGainsDB() const { return m_bandGainsDB; }
    float amount() const { return m_amount; }
    float duckCurrent() const { return m_duckCurrent; }

private:
    void stepSidechain(Date now, float keyPeak);

    float m_duckTarget = 1;
    bool m_sidechainOn = false;
    float m_depthDB = 6;
    float m_bandCutDB = 12;
    double m_releaseSeconds = 0.5;
    float m_duckCurrent = 1;
    float m_amount = 0;
    Date m_holdUntil = -1e300;
    float m_programVolume = 1;
    std::array<float, 3> m_bandGainsDB{};
};

} // namespace quorvane
