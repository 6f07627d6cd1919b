/*
 * Computes the programme volume and voice-band gains once per tick, by one of two paths. While the
 * side-chain is active, the key peak drives m_amount from 0 to 1, and volume and cuts follow from
 * it; otherwise the volume glides to the duck target. Both paths keep m_duckCurrent up to date, so
 * either can take over from the level the other left.
 */
#include "playout/ProgramDucker.h"

#include "playout/PlayoutRules.h"

#include <algorithm>
#include <cmath>

namespace quorvane {

namespace {
constexpr double kTickSeconds = 1.0 / 30;
// 1 - e^-(tick / 60 ms): the side-chain's attack per tick.
constexpr float kAttack = 0.42624658f;
constexpr double kHoldSeconds = 0.25;
} // namespace

void ProgramDucker::setShape(float depthDB, float bandCutDB, double releaseSeconds)
{
    m_depthDB = depthDB;
    m_bandCutDB = bandCutDB;
    m_releaseSeconds = releaseSeconds;
}

void ProgramDucker::step(Date now, float keyPeak)
{
    if (sidechainActive()) {
        stepSidechain(now, keyPeak);
        return;
    }
    if (std::abs(m_duckCurrent - m_duckTarget) > 0.001f) {
        // Each tick covers a quarter of the gap: from 1 towards 0.2 it goes 0.8, then 0.65.
        m_duckCurrent += (m_duckTarget - m_duckCurrent) * 0.25f;
        m_programVolume = m_duckCurrent;
    }
}

void ProgramDucker::stepSidechain(Date now, float keyPeak)
{
    float target = 0;
    if (m_sidechainOn) {
        const float f = PlayoutRules::keyLevel(keyPeak);
        if (f > 0.05f) {
            target = std::min(f, 1.0f);
            m_holdUntil = now + kHoldSeconds;
        } else if (now < m_holdUntil) {
            // Aiming at the present amount freezes the duck through short gaps between words.
            target = m_amount;
        }
    }
    const float coefficient =
        m_amount < target ? kAttack : float(1 - std::exp(-kTickSeconds / std::max(0.1, m_releaseSeconds)));
    m_amount += (target - m_amount) * coefficient;
    // An exponential release never quite reaches zero; snapping it there lets sidechainActive()
    // turn false once the key is off.
    if (m_amount < 0.001f)
        m_amount = 0;

    const float cut = -m_amount * m_bandCutDB;
    // At full amount with a 12 dB cut the bands get -7.2, -12 and -9.6 dB.
    m_bandGainsDB = {0.6f * cut, cut, 0.8f * cut};

    // Full amount at 6 dB depth gives 10^(-0.3), about 0.5.
    const float g = std::pow(10.0f, -m_amount * m_depthDB / 20);
    const float volume = std::min(1.0f, m_duckTarget) * g;
    if (std::abs(m_programVolume - volume) > 0.001f)
        m_programVolume = volume;
    m_duckCurrent = m_programVolume;
}

} // namespace quorvane
