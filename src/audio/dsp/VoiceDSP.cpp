/*
 * Applies input gain, a noise gate and a chorus to mono samples in place, in that order, sample by
 * sample. The parameters are read once at the top of a block, so a change takes hold with the next
 * block. The envelope, gate gain, delay ring and sweep phases carry over between calls, so the
 * blocks of one input must come in order.
 */
#include "audio/dsp/VoiceDSP.h"

#include <algorithm>
#include <cmath>

namespace quorvane::audio {

VoiceDSP::VoiceDSP() : m_ring(kRingLength, 0.0f) {}

void VoiceDSP::reset()
{
    m_envelope = 0;
    m_gateGain = 1;
    std::fill(m_ring.begin(), m_ring.end(), 0.0f);
    m_writeIndex = 0;
}

float VoiceDSP::process(float* samples, int count, double sampleRate)
{
    const float g = gainLinear();
    const float a = gateAmount();
    const float m = chorusMix();
    const double r = std::isfinite(sampleRate) && sampleRate > 0 ? std::min(sampleRate, 1e6) : 48000;

    const bool gateOn = a > 0.01f;
    // Full depth is 18 dB: amount 1 closes to about 0.126, the default 0.7 to 10^-0.63, about
    // 0.234.
    const float closedGain = std::pow(10.0f, -18 * a / 20);
    const float envelopeDecay = float(std::exp(-1 / (0.05 * r)));
    const float opening = float(std::exp(-1 / (0.004 * r)));
    const float closing = float(std::exp(-1 / (0.15 * r)));

    const bool chorus = chorusOn() && m > 0.01f;
    const float dryGain = 1 - 0.5f * m;
    const double step1 = 2 * M_PI * 0.31 / r;
    const double step2 = 2 * M_PI * 0.47 / r;
    constexpr int N = kRingLength;
    auto tap = [&](double delay) {
        double p = std::fmod(m_writeIndex - delay, double(N));
        // fmod keeps the sign of a negative position, so one that lies before the ring's start is
        // moved to its far end.
        if (p < 0)
            p += N;
        const int i = int(p) % N;
        const float frac = float(p - std::floor(p));
        return m_ring[size_t(i)] + (m_ring[size_t((i + 1) % N)] - m_ring[size_t(i)]) * frac;
    };

    float peak = 0;
    for (int s = 0; s < count; ++s) {
        float x = samples[s] * g;
        if (gateOn) {
            m_envelope = std::max(std::fabs(x), m_envelope * envelopeDecay);
            if (m_envelope < 1e-20f)
                m_envelope = 0; // long silences must not run on denormals
            // The level is taken after the input gain. After a peak of 1.0 the gate stays open for
            // about 0.05 * ln(250) = 0.28 s of silence.
            const float target = m_envelope > 0.004f ? 1.0f : closedGain;
            const float c = target > m_gateGain ? opening : closing;
            m_gateGain += (target - m_gateGain) * (1 - c);
            x *= m_gateGain;
        }
        if (chorus) {
            m_ring[size_t(m_writeIndex)] = x;
            const float tap1 = tap((0.015 + 0.004 * std::sin(m_phase1)) * r);
            const float tap2 = tap((0.021 + 0.003 * std::sin(m_phase2)) * r);
            m_writeIndex = (m_writeIndex + 1) % N;
            m_phase1 += step1;
            if (m_phase1 > 2 * M_PI)
                m_phase1 -= 2 * M_PI;
            m_phase2 += step2;
            if (m_phase2 > 2 * M_PI)
                m_phase2 -= 2 * M_PI;
            // At mix 0.3 each tap weighs 0.15 and the dry signal 0.85, so the sum can reach 1.15
            // times the input's peak.
            x = 0.5f * (tap1 + tap2) * m + x * dryGain;
        }
        samples[s] = x;
        peak = std::max(peak, std::fabs(x));
    }
    return peak;
}

} // namespace quorvane::audio
