/*
 * Turns a filter shape and its settings into the five numbers Biquad::process() runs on. The
 * settings are brought into range, each shape fills six raw coefficients from shared intermediate
 * values, and the last step divides by a0 so the audio loop needs no division.
 */
#include "audio/dsp/Biquad.h"

#include "audio/dsp/ParameterRange.h"

#include <algorithm>
#include <cmath>

namespace quorvane::audio {

BiquadCoefficients BiquadCoefficients::make(FilterType type, double sampleRate, double frequency,
                                            double bandwidthOctaves, double gainDB)
{
    const double rate = clampOr(sampleRate, 1000, 1e6, 48000);
    // Uses the settled rate, since the top frequency depends on it: 48000 Hz allows up to 23040
    // Hz. Staying below half the rate keeps sinw above zero for the division in the parametric
    // case.
    const double f = clampOr(frequency, 10, 0.48 * rate, 1000);
    const double bw = clampOr(bandwidthOctaves, 0.05, 5, 1);
    const double gain = clampOr(gainDB, -48, 48, 0);

    const double w0 = 2 * M_PI * f / rate;
    const double cosw = std::cos(w0);
    const double sinw = std::sin(w0);
    // Square root of the linear gain, because the bell's centre gain works out as A squared: +6 dB
    // gives A of about 1.41 and a centre gain of about 2.
    const double A = std::pow(10.0, gain / 40);
    double b0, b1, b2, a0, a1, a2;
    switch (type) {
    case FilterType::parametric: {
        const double alpha = sinw * std::sinh(std::log(2.0) / 2 * bw * w0 / sinw);
        b0 = 1 + alpha * A;
        b1 = -2 * cosw;
        b2 = 1 - alpha * A;
        a0 = 1 + alpha / A;
        a1 = -2 * cosw;
        a2 = 1 - alpha / A;
        break;
    }
    case FilterType::lowPass:
    case FilterType::highPass: {
        const double alpha = sinw / (2 * M_SQRT1_2); // Butterworth
        const bool low = type == FilterType::lowPass;
        b0 = b2 = low ? (1 - cosw) / 2 : (1 + cosw) / 2;
        b1 = low ? 1 - cosw : -(1 + cosw);
        a0 = 1 + alpha;
        a1 = -2 * cosw;
        a2 = 1 - alpha;
        break;
    }
    case FilterType::lowShelf:
    case FilterType::highShelf: {
        const double alpha = sinw / 2 * M_SQRT2; // shelf slope 1
        const double k = 2 * std::sqrt(A) * alpha;
        // The sign mirrors the cosine terms, so one set of formulas serves both shelves.
        const double s = type == FilterType::lowShelf ? 1 : -1;
        b0 = A * ((A + 1) - s * (A - 1) * cosw + k);
        b1 = s * 2 * A * ((A - 1) - s * (A + 1) * cosw);
        b2 = A * ((A + 1) - s * (A - 1) * cosw - k);
        a0 = (A + 1) + s * (A - 1) * cosw + k;
        a1 = -s * 2 * ((A - 1) + s * (A + 1) * cosw);
        a2 = (A + 1) + s * (A - 1) * cosw - k;
        break;
    }
    default:
        // An unknown type gets the default coefficients, which pass the signal unchanged.
        return {};
    }
    return {b0 / a0, b1 / a0, b2 / a0, a1 / a0, a2 / a0};
}

} // namespace quorvane::audio
