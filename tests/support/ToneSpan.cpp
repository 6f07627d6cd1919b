/*
 * Measures a steady tone in a recording. of() first finds the span between the first and last loud
 * samples, then adds up the silent runs inside it, and last averages the tone's amplitude over
 * windows within it. With no onset it returns the defaults: a silent share of 1 and an amplitude
 * of 0.
 */
#include "support/ToneSpan.h"

#include <cmath>
#include <complex>
#include <numbers>

namespace quorvane::test {

namespace {
// A tone at −6 dBFS passes this within a sample or two of its start; the sound server's
// silence and resampling noise stay far below it.
constexpr float kToneLevel = 0.01f;
const float kSilent = std::pow(10.0f, -90.0f / 20.0f);
} // namespace

int64_t ToneSpan::onsetAfter(const Samples& recorded, int64_t from, float level)
{
    for (int64_t i = std::max<int64_t>(0, from); i < int64_t(recorded.size()); ++i)
        if (std::abs(recorded[size_t(i)]) > level)
            return i;
    return -1;
}

// Correlates the samples with a rotating phasor, so the tone's phase does not matter. A sine of
// amplitude A sums to about A * frames / 2, hence the factor 2. Frames past the recording's end
// count as silence.
double ToneSpan::amplitudeAt(const Samples& recorded, int64_t from, int64_t frames, double frequency,
                             double rate)
{
    const double w = 2 * std::numbers::pi * frequency / rate;
    std::complex<double> acc;
    for (int64_t n = 0; n < frames && from + n < int64_t(recorded.size()); ++n)
        acc += double(recorded[size_t(from + n)]) * std::polar(1.0, -w * double(n));
    return 2 * std::abs(acc) / double(frames);
}

ToneSpan ToneSpan::of(const Samples& recorded, double frequency, double rate, double edgeSeconds)
{
    ToneSpan span;
    span.onset = onsetAfter(recorded, 0, kToneLevel);
    if (span.onset < 0)
        return span;
    for (int64_t i = int64_t(recorded.size()) - 1; i >= span.onset; --i)
        if (std::abs(recorded[size_t(i)]) > kToneLevel) {
            span.end = i + 1;
            break;
        }
    int64_t silent = 0;
    int64_t run = 0;
    for (int64_t i = span.onset; i < span.end; ++i) {
        if (std::abs(recorded[size_t(i)]) < kSilent) {
            ++run;
            continue;
        }
        // The span ends on a loud sample, so every run is closed and counted here.
        if (run >= kSilentRun)
            silent += run;
        run = 0;
    }
    span.silentShare = double(silent) / double(span.end - span.onset);

    const int64_t window = int64_t(rate / 10);
    const int64_t edge = int64_t(edgeSeconds * rate);
    double sum = 0;
    int windows = 0;
    // Only whole windows count: a 48000-frame span at 48 kHz with 0.1 s edges gives eight of 4800
    // frames.
    for (int64_t from = span.onset + edge; from + window <= span.end - edge; from += window) {
        sum += amplitudeAt(recorded, from, window, frequency, rate);
        ++windows;
    }
    span.amplitude = windows ? sum / windows : 0;
    return span;
}

} // namespace quorvane::test
