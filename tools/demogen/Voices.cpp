#include "Voices.h"

#include "audio/dsp/Biquad.h"

#include <algorithm>
#include <array>

namespace quorvane::demo::voice {

namespace {

using audio::Biquad;
using audio::BiquadCoefficients;
using audio::FilterType;

/// A sine table with linear interpolation: the songs hold thousands of partials.
class SineTable {
public:
    SineTable()
    {
        for (size_t i = 0; i < m_table.size(); ++i)
            m_table[i] = float(std::sin(2 * M_PI * double(i) / kSize));
    }
    /// `phase` in turns, any value of 0 or more.
    float operator()(double phase) const
    {
        const double x = (phase - std::floor(phase)) * kSize;
        const size_t i = size_t(x);
        const float f = float(x - double(i));
        return m_table[i] + f * (m_table[i + 1] - m_table[i]);
    }

private:
    static constexpr size_t kSize = 4096;
    std::array<float, kSize + 1> m_table{};
};

const SineTable& sine()
{
    static const SineTable table;
    return table;
}

/// The envelope's gain `t` seconds into a note held for `held` seconds.
float envelopeAt(const Envelope& e, double t, double held)
{
    auto sustained = [&](double at) {
        if (at < e.attack)
            return at / e.attack;
        if (at < e.attack + e.decay)
            return 1 - (1 - e.sustain) * (at - e.attack) / e.decay;
        return e.sustain;
    };
    if (t < held)
        return float(sustained(t));
    const double level = sustained(held);
    const double r = (t - held) / e.release;
    return r >= 1 ? 0.0f : float(level * (1 - r) * (1 - r));
}

} // namespace

Mono additive(double hz, double held, const std::vector<float>& harmonics, const Envelope& env,
              double detuneCents, double vibratoHz, double vibratoCents)
{
    const int64_t n = framesOf(held + env.release);
    Mono out(size_t(n), 0.0f);
    const double spread = std::pow(2.0, detuneCents / 2400.0);
    float norm = 0;
    for (size_t h = 0; h < harmonics.size(); ++h) {
        const double f = hz * double(h + 1);
        if (f * spread >= kRate * 0.45)
            break;
        norm += std::fabs(harmonics[h]);
        for (const double detune :
             detuneCents > 0 ? std::vector<double>{spread, 1 / spread} : std::vector<double>{1}) {
            const float amp = harmonics[h] / (detuneCents > 0 ? 2.0f : 1.0f);
            double phase = 0.13 * double(h); // partials start apart, so the onset is not a spike
            const double step = f * detune / kRate;
            for (int64_t i = 0; i < n; ++i) {
                double s = step;
                if (vibratoHz > 0) {
                    const double t = double(i) / kRate;
                    // The vibrato comes in after the attack, as a player's would.
                    const double depth = vibratoCents * std::min(1.0, t / 0.4);
                    s *= std::pow(2.0, depth * double(sine()(vibratoHz * t)) / 1200.0);
                }
                out[size_t(i)] += amp * sine()(phase);
                phase += s;
            }
        }
    }
    for (int64_t i = 0; i < n; ++i)
        out[size_t(i)] *= envelopeAt(env, double(i) / kRate, held) / std::max(norm, 1e-6f);
    return out;
}

Mono fm(double hz, double held, double ratio, double index, double indexHalfLife, const Envelope& env)
{
    const int64_t n = framesOf(held + env.release);
    Mono out(static_cast<size_t>(n));
    double carrier = 0, modulator = 0;
    const double fall = std::pow(0.5, 1.0 / (indexHalfLife * kRate));
    double depth = index;
    for (int64_t i = 0; i < n; ++i) {
        const double m = depth * double(sine()(modulator));
        out[size_t(i)] = sine()(carrier + m / (2 * M_PI)) * envelopeAt(env, double(i) / kRate, held);
        carrier += hz / kRate;
        modulator += hz * ratio / kRate;
        depth *= fall;
    }
    return out;
}

Mono pluck(double hz, double seconds, double brightness, uint64_t seed)
{
    Random random(seed);
    // The loop filter delays by (1 - keep) of a sample, the all-pass by the rest of the period.
    const float keep = float(0.5 + 0.5 * std::clamp(brightness, 0.0, 1.0));
    const double period = kRate / hz - (1 - keep);
    size_t length = std::max<size_t>(2, size_t(period));
    double fraction = period - double(length);
    if (fraction < 0.1 && length > 2) { // an all-pass near zero delay rings; take one sample less
        --length;
        fraction += 1;
    }
    std::vector<float> line(length);
    // The burst is smoothed once: a softer pick.
    float last = 0;
    for (float& s : line) {
        last = 0.5f * last + 0.5f * random.bipolar();
        s = last;
    }
    const float loss = float(std::pow(0.001, 1.0 / (std::min(seconds, 6.0) * hz))); // about -60 dB at the end
    const float c = float((1 - fraction) / (1 + fraction));
    const int64_t n = framesOf(seconds);
    Mono out(static_cast<size_t>(n));
    size_t pos = 0;
    float previous = 0, apIn = 0, apOut = 0;
    for (int64_t i = 0; i < n; ++i) {
        const float current = line[pos];
        out[size_t(i)] = current;
        // A weighted average of neighbours (the highs fade faster), then a first-order
        // all-pass for the fraction of a sample.
        const float averaged = loss * (keep * current + (1 - keep) * previous);
        const float tuned = c * averaged + apIn - c * apOut;
        apIn = averaged;
        apOut = tuned;
        previous = current;
        line[pos] = tuned;
        pos = (pos + 1) % length;
    }
    // A short fade at the very end, so a cut-off string never clicks.
    const int64_t tail = std::min<int64_t>(n, 256);
    for (int64_t i = 0; i < tail; ++i)
        out[size_t(n - 1 - i)] *= float(i) / float(tail);
    return out;
}

Mono kick(double fromHz, double toHz, double seconds)
{
    const int64_t n = framesOf(seconds);
    Mono out(static_cast<size_t>(n));
    double phase = 0;
    for (int64_t i = 0; i < n; ++i) {
        const double t = double(i) / kRate;
        const double hz = toHz + (fromHz - toHz) * std::exp(-t / 0.035);
        const double amp = std::exp(-t / (seconds * 0.3)) * std::min(1.0, t / 0.001);
        const double click = std::exp(-t / 0.002) * 0.3;
        out[size_t(i)] = float(amp * (double(sine()(phase)) + click * double(sine()(phase * 3.1))));
        phase += hz / kRate;
    }
    return out;
}

namespace {

/// Noise shaped by a decay and filtered by a high-pass and a low-pass.
Mono shapedNoise(uint64_t seed, double seconds, double decay, double highPassHz, double lowPassHz)
{
    Random random(seed);
    const int64_t n = framesOf(seconds);
    Mono out(static_cast<size_t>(n));
    for (int64_t i = 0; i < n; ++i) {
        const double t = double(i) / kRate;
        out[size_t(i)] = random.bipolar() * float(std::exp(-t / decay) * std::min(1.0, t / 0.0008));
    }
    Biquad high, low;
    high.process(out.data(), int(n), BiquadCoefficients::make(FilterType::highPass, kRate, highPassHz, 1, 0));
    low.process(out.data(), int(n), BiquadCoefficients::make(FilterType::lowPass, kRate, lowPassHz, 1, 0));
    return out;
}

void normalise(Mono& sound)
{
    float peak = 0;
    for (const float s : sound)
        peak = std::max(peak, std::fabs(s));
    if (peak > 0)
        for (float& s : sound)
            s /= peak;
}

/// The swell of a sweep: rises as a raised sine to its peak at `peakAt`, then falls the same
/// way to nothing at the end.
double swell(double x, double peakAt)
{
    if (x <= peakAt)
        return peakAt <= 0 ? 1 : 0.5 - 0.5 * std::cos(M_PI * x / peakAt);
    return peakAt >= 1 ? 1 : 0.5 + 0.5 * std::cos(M_PI * (x - peakAt) / (1 - peakAt));
}

} // namespace

Mono snare(uint64_t seed, double seconds)
{
    Mono out = shapedNoise(seed, seconds, 0.05, 900, 9000);
    normalise(out);
    double phase = 0;
    for (size_t i = 0; i < out.size(); ++i) {
        const double t = double(i) / kRate;
        out[i] = 0.7f * out[i] + 0.45f * float(std::exp(-t / 0.03)) * sine()(phase);
        phase += (185 + 60 * std::exp(-t / 0.01)) / kRate;
    }
    normalise(out);
    return out;
}

Mono hat(uint64_t seed, bool open)
{
    Mono out = shapedNoise(seed, open ? 0.45 : 0.08, open ? 0.12 : 0.018, 7000, 16000);
    normalise(out);
    return out;
}

Mono crash(uint64_t seed, double seconds)
{
    Mono out = shapedNoise(seed, seconds, seconds * 0.3, 3500, 15000);
    normalise(out);
    return out;
}

Mono noiseSweep(double seconds, double fromHz, double toHz, uint64_t seed, double peakAt)
{
    Random random(seed);
    const int64_t n = framesOf(seconds);
    Mono out(static_cast<size_t>(n));
    for (float& s : out)
        s = random.bipolar();
    // The band moves in short steps: new coefficients every 64 frames are smooth to the ear.
    Biquad high, low;
    for (int64_t at = 0; at < n; at += 64) {
        const int block = int(std::min<int64_t>(64, n - at));
        const double x = double(at) / double(n);
        const double hz = fromHz * std::pow(toHz / fromHz, x);
        low.process(out.data() + at, block,
                    BiquadCoefficients::make(FilterType::lowPass, kRate, hz * 1.6, 1, 0));
        high.process(out.data() + at, block,
                     BiquadCoefficients::make(FilterType::highPass, kRate, hz * 0.6, 1, 0));
    }
    for (int64_t i = 0; i < n; ++i)
        out[size_t(i)] *= float(swell(double(i) / double(n), peakAt));
    normalise(out);
    return out;
}

Mono toneSweep(double seconds, double fromHz, double toHz, double peakAt)
{
    const int64_t n = framesOf(seconds);
    Mono out(static_cast<size_t>(n));
    double phase = 0;
    for (int64_t i = 0; i < n; ++i) {
        const double x = double(i) / double(n);
        out[size_t(i)] = float(swell(x, peakAt)) * sine()(phase);
        phase += fromHz * std::pow(toHz / fromHz, x) / kRate;
    }
    return out;
}

} // namespace quorvane::demo::voice
