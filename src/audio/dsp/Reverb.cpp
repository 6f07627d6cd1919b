/*
 * Builds a reverb tail from eight delay lines that feed each other. publish() derives line
 * lengths, filter coefficients and mix levels from the settings and the rate, and process() picks
 * them up by mailbox. For each frame it reads and filters all the lines, writes their mixed
 * feedback plus the input back, and blends the lines into the output. It does nothing until
 * prepare() has allocated the lines.
 */
#include "audio/dsp/Reverb.h"

#include "audio/dsp/ParameterRange.h"

#include <algorithm>
#include <cmath>

namespace quorvane::audio {

namespace {

// Whether output channel `c` takes line `i` inverted: a different pattern per channel keeps the
// channels uncorrelated.
bool inverted(int c, int i)
{
    return (((i >> (c % 3)) ^ i ^ c) & 1) != 0;
}

} // namespace

// The values follow the member order of Parameters, so reordering that struct would silently
// change the rooms. Each room decays faster at Nyquist than at 0 Hz, so the treble fades first.
Reverb::Parameters Reverb::factoryPreset(ReverbFactoryPreset preset)
{
    //                      mix  gain  min     max     decay 0 Hz  decay Nyquist  scatter
    switch (preset) {
    case ReverbFactoryPreset::smallRoom:
        return {100, 0, 0.004f, 0.025f, 0.6f, 0.35f, 3};
    case ReverbFactoryPreset::mediumRoom:
        return {100, 0, 0.006f, 0.040f, 1.0f, 0.55f, 5};
    case ReverbFactoryPreset::plate:
        return {100, 0, 0.002f, 0.030f, 1.6f, 1.2f, 7};
    case ReverbFactoryPreset::mediumHall:
        return {100, 0, 0.012f, 0.070f, 1.8f, 1.0f, 11};
    case ReverbFactoryPreset::largeHall:
        return {100, 0, 0.018f, 0.100f, 2.3f, 1.2f, 13};
    case ReverbFactoryPreset::cathedral:
        return {100, 0, 0.030f, 0.160f, 3.6f, 1.8f, 17};
    }
    return {};
}

Reverb::Reverb()
{
    publish();
    m_mailbox.fetch(m_current);
}

void Reverb::setParameters(const Parameters& p)
{
    const Parameters d;
    m_parameters = {clampOr(p.dryWetMix, 0, 100, d.dryWetMix),
                    clampOr(p.gain, -20, 20, d.gain),
                    clampOr(p.minDelayTime, 0.0001f, 1, d.minDelayTime),
                    clampOr(p.maxDelayTime, 0.0001f, 1, d.maxDelayTime),
                    clampOr(p.decayTimeAt0Hz, 0.001f, 20, d.decayTimeAt0Hz),
                    clampOr(p.decayTimeAtNyquist, 0.001f, 20, d.decayTimeAtNyquist),
                    clampOr(p.randomizeReflections, 1, 1000, d.randomizeReflections)};
    publish();
}

void Reverb::loadFactoryPreset(ReverbFactoryPreset preset)
{
    Parameters p = factoryPreset(preset);
    // The room comes fully wet, so the present mix is put back before the single publish.
    p.dryWetMix = m_parameters.dryWetMix;
    setParameters(p);
}

void Reverb::setDryWetMix(float percent)
{
    Parameters p = m_parameters;
    p.dryWetMix = percent;
    setParameters(p);
}

void Reverb::setBypass(bool bypass)
{
    m_bypass = bypass;
    publish();
}

void Reverb::prepare(double sampleRate, int, int)
{
    m_rate = sampleRate > 0 ? sampleRate : 48000;
    // Room for the longest delay plus the per-line offset added in publish(): 48010 frames at
    // 48000 Hz. It has to be set before publish() below, which limits the line lengths by it.
    m_capacity = int(std::ceil(kMaxDelaySeconds * m_rate)) + kLines + 2;
    m_lines.assign(size_t(m_capacity) * kLines, 0.0f);
    m_filter.fill(0);
    m_write = 0;
    publish();
}

void Reverb::publish()
{
    const Parameters& p = m_parameters;
    Runtime r;
    const double low = std::max(1.0, p.minDelayTime * m_rate);
    // Keeps the latest length above the earliest even when the maximum time is set below the
    // minimum.
    const double high = std::max(low + kLines, p.maxDelayTime * m_rate);
    // Lengths spread geometrically from the earliest to the latest reflection, scattered a
    // little by a fixed sequence so no two lines share a resonance.
    uint32_t seed = uint32_t(p.randomizeReflections) * 2654435761u + 1;
    for (int i = 0; i < kLines; ++i) {
        seed = seed * 1664525u + 1013904223u;
        // The first line keeps the exact minimum; the others move by up to 4 percent either way.
        // The sequence depends only on randomizeReflections, so the same settings give the same
        // room.
        const double scatter = i == 0 ? 0 : ((seed >> 8) / double(1 << 24) - 0.5) * 0.08;
        const double length = low * std::pow(high / low, i / double(kLines - 1)) * (1 + scatter);
        const int limit = std::max(1, m_capacity - 1);
        // Adding i pushes apart lengths that would otherwise round to nearly the same count. The
        // limit keeps the read position off the slot being written.
        r.length[size_t(i)] = std::clamp(int(std::lround(length)) + i, 1, limit);
        // Per pass through the line: -60 dB after the decay time, at 0 Hz and at Nyquist.
        const double passes0 = p.decayTimeAt0Hz * m_rate / r.length[size_t(i)];
        const double passesN = p.decayTimeAtNyquist * m_rate / r.length[size_t(i)];
        // For a 1 s decay at 48000 Hz, a 384-frame line is passed 125 times, so each pass keeps
        // about 0.946, and 0.946 to the power 125 is about 0.001, or -60 dB.
        const double g0 = std::pow(10.0, -3.0 / passes0);
        const double gN = std::pow(10.0, -3.0 / passesN);
        // Solves the one-pole filter for both gains: b / (1 - a) equals g0 at 0 Hz and b / (1 + a)
        // equals gN at Nyquist.
        const double a = (g0 - gN) / (g0 + gN);
        r.a[size_t(i)] = float(a);
        r.b[size_t(i)] = float(g0 * (1 - a));
    }
    const float mix = p.dryWetMix / 100;
    r.dry = 1 - mix;
    r.wet = mix * std::pow(10.0f, p.gain / 20);
    r.bypass = m_bypass;
    m_mailbox.publish(r);
}

void Reverb::process(float* const* channels, int channelCount, int frames)
{
    m_mailbox.fetch(m_current);
    const Runtime& r = m_current;
    // The bypass returns before the lines are touched, so a tail stands still and goes on
    // afterwards. The channel test also protects the division in inputScale.
    if (r.bypass || m_lines.empty() || channelCount <= 0)
        return;
    const float norm = 1 / std::sqrt(float(kLines));
    const float inputScale = norm / float(channelCount);
    float* lines = m_lines.data();
    int write = m_write;
    for (int f = 0; f < frames; ++f) {
        float in = 0;
        for (int c = 0; c < channelCount; ++c)
            in += channels[c][f];
        in = std::isfinite(in) ? in * inputScale : 0.0f; // nothing that is not finite enters the lines
        std::array<float, kLines> y;
        float sum = 0;
        // All lines are read before any is written, because the feedback needs the sum over all
        // eight.
        for (int i = 0; i < kLines; ++i) {
            int read = write - r.length[size_t(i)];
            if (read < 0)
                read += m_capacity;
            float v =
                r.b[size_t(i)] * lines[size_t(i) * m_capacity + read] + r.a[size_t(i)] * m_filter[size_t(i)];
            if (std::fabs(v) < 1e-15f)
                v = 0; // no denormals while the tail dies away
            m_filter[size_t(i)] = v;
            y[size_t(i)] = v;
            sum += v;
        }
        // Householder feedback: orthogonal, so the line gains alone set the decay.
        const float reflect = 2.0f / kLines * sum;
        // A lone 1 in one line comes back as 0.75 there and -0.25 in the other seven; the squares
        // still add up to 1, so the mixing itself neither adds nor removes energy.
        for (int i = 0; i < kLines; ++i)
            lines[size_t(i) * m_capacity + write] = y[size_t(i)] - reflect + in;
        for (int c = 0; c < channelCount; ++c) {
            float wet = 0;
            for (int i = 0; i < kLines; ++i)
                wet += inverted(c, i) ? -y[size_t(i)] : y[size_t(i)];
            // Overwrites the input in place, which is why the mono sum was taken first.
            channels[c][f] = channels[c][f] * r.dry + wet * norm * r.wet;
        }
        if (++write == m_capacity)
            write = 0;
    }
    m_write = write;
}

} // namespace quorvane::audio
