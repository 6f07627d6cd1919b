/*
 * Controls level with one gain per frame for all channels, which keeps the balance between them.
 * process() follows the loudest channel with an envelope, converts it to dB, works out the gain
 * and applies it. The setters and prepare() go through publish(), which does the rate-dependent
 * maths on the main thread and hands the result over by mailbox.
 */
#include "audio/dsp/Dynamics.h"

#include "audio/dsp/ParameterRange.h"

#include <algorithm>
#include <cmath>

namespace quorvane::audio {

Dynamics::Dynamics()
{
    publish();
    m_mailbox.fetch(m_current);
}

void Dynamics::setParameters(const Parameters& p)
{
    const Parameters d;
    m_parameters = {clampOr(p.threshold, -40, 20, d.threshold),
                    clampOr(p.headRoom, 0.1f, 40, d.headRoom),
                    clampOr(p.expansionRatio, 1, 50, d.expansionRatio),
                    clampOr(p.expansionThreshold, -120, 0, d.expansionThreshold),
                    clampOr(p.attackTime, 0.0001f, 0.2f, d.attackTime),
                    clampOr(p.releaseTime, 0.01f, 3, d.releaseTime),
                    clampOr(p.masterGain, -40, 40, d.masterGain)};
    publish();
}

void Dynamics::setBypass(bool bypass)
{
    m_bypass = bypass;
    publish();
}

void Dynamics::prepare(double sampleRate, int, int)
{
    m_rate = sampleRate > 0 ? sampleRate : 48000;
    publish();
}

void Dynamics::publish()
{
    const Parameters& p = m_parameters;
    Runtime r;
    r.threshold = p.threshold;
    // Full scale comes out headRoom above the threshold.
    const float ratio = std::max(1.0f, -p.threshold / p.headRoom);
    // With the threshold at -20 dB and 5 dB of head room the ratio is 4 and the slope 0.75, so a 0
    // dB input is cut by 15 dB and comes out at -15 dB. A threshold at or above 0 dB gives ratio 1
    // and no compression.
    r.slope = 1 - 1 / ratio;
    r.expansionThreshold = p.expansionThreshold;
    r.expansionRatio = p.expansionRatio;
    // The share of the old distance kept per frame: 1 ms at 48000 Hz gives about 0.979, so a step
    // is about 63 percent covered after 48 frames.
    r.attack = float(std::exp(-1.0 / (p.attackTime * m_rate)));
    r.release = float(std::exp(-1.0 / (p.releaseTime * m_rate)));
    r.masterGain = p.masterGain;
    r.bypass = m_bypass;
    m_mailbox.publish(r);
}

void Dynamics::process(float* const* channels, int channelCount, int frames)
{
    m_mailbox.fetch(m_current);
    const Runtime& r = m_current;
    if (r.bypass)
        return;
    double env = m_envelope;
    for (int f = 0; f < frames; ++f) {
        float peak = 0;
        for (int c = 0; c < channelCount; ++c)
            peak = std::max(peak, std::fabs(channels[c][f]));
        if (!(peak <= 1e6f))
            peak = 1e6f; // a wild or NaN input must not poison the detector
        const double coef = peak > env ? r.attack : r.release;
        env = peak + (env - peak) * coef;
        if (env < 1e-12)
            env = 0;
        // The floor of 1e-9 (-180 dB) keeps the logarithm finite in silence.
        const float level = 20 * std::log10(std::max(float(env), 1e-9f));
        float gainDB = r.masterGain;
        // Compression is tested first, so it wins where the two thresholds overlap. With expansion
        // at -100 dB and ratio 2, a level of -110 dB loses 10 dB more and comes out at -120 dB.
        if (level > r.threshold)
            gainDB -= (level - r.threshold) * r.slope;
        else if (level < r.expansionThreshold)
            gainDB -= (r.expansionThreshold - level) * (r.expansionRatio - 1);
        // The gain stops falling at -120 dB, a factor of one millionth.
        const float gain = std::pow(10.0f, std::max(gainDB, -120.0f) / 20);
        for (int c = 0; c < channelCount; ++c)
            channels[c][f] *= gain;
    }
    m_envelope = env;
}

} // namespace quorvane::audio
