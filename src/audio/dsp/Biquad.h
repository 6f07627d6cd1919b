#pragma once

#include <cmath>

namespace quorvane::audio {

/// The filter shapes of the equalisers (the audio-cookbook biquads).
enum class FilterType { parametric, lowPass, highPass, lowShelf, highShelf };

/// One second-order section's coefficients, normalised so a0 = 1. Made on the main thread
/// (make() uses transcendental functions), used on the audio thread.
struct BiquadCoefficients {
    double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;

    /// A filter of `type` at `frequency` Hz for `sampleRate`. The frequency is clamped to
    /// 10 Hz … 0.48 × the rate, the bandwidth (octaves, parametric only) to 0.05 … 5 and the
    /// gain to ±48 dB; a value that is not a number counts as the nearest safe one, so every
    /// setting gives a stable filter.
    static BiquadCoefficients make(FilterType type, double sampleRate, double frequency,
                                   double bandwidthOctaves, double gainDB);
};

/// The running state of one biquad on one channel (transposed direct form II, in double so a
/// 20 Hz high-pass stays clean at 48 kHz).
///
/// Thread contract: audio thread, wait-free.
class Biquad {
public:
    void process(float* samples, int frames, const BiquadCoefficients& c)
    {
        double z1 = m_z1, z2 = m_z2;
        for (int i = 0; i < frames; ++i) {
            const double x = samples[i];
            const double y = c.b0 * x + z1;
            z1 = c.b1 * x - c.a1 * y + z2;
            z2 = c.b2 * x - c.a2 * y;
            samples[i] = float(y);
        }
        // A decayed state is set to zero before it can become denormal and slow the CPU, and
        // one a non-finite input poisoned starts afresh instead of staying silent for ever.
        m_z1 = (z1 > -1e-20 && z1 < 1e-20) || !std::isfinite(z1) ? 0.0 : z1;
        m_z2 = (z2 > -1e-20 && z2 < 1e-20) || !std::isfinite(z2) ? 0.0 : z2;
    }
    void reset() { m_z1 = m_z2 = 0; }

private:
    double m_z1 = 0, m_z2 = 0;
};

} // namespace quorvane::audio
