/*
 * Runs an echo through one circular buffer per channel. The setters and prepare() store settings
 * on the main thread, and publish() turns them into frame counts and factors that process()
 * fetches from the mailbox at the start of a block. Until prepare() has made the buffers,
 * process() leaves the audio as it is.
 */
#include "audio/dsp/Delay.h"

#include "audio/dsp/ParameterRange.h"

#include <algorithm>
#include <cmath>

namespace quorvane::audio {

Delay::Delay()
{
    // Publishing and fetching at once gives m_current values worked out from the default settings
    // before the first block.
    publish();
    m_mailbox.fetch(m_current);
}

void Delay::setParameters(const Parameters& p)
{
    const Parameters d;
    m_parameters = {clampOr(p.delayTime, 0, float(kMaxDelaySeconds), d.delayTime),
                    clampOr(p.feedback, -100, 100, d.feedback),
                    clampOr(p.lowPassCutoff, 10, 1e6f, d.lowPassCutoff),
                    clampOr(p.wetDryMix, 0, 100, d.wetDryMix)};
    publish();
}

void Delay::setBypass(bool bypass)
{
    m_bypass = bypass;
    publish();
}

void Delay::prepare(double sampleRate, int channels, int)
{
    m_rate = sampleRate > 0 ? sampleRate : 48000;
    // The extra frame lets the longest delay fit: at 48000 Hz the line has 96001 slots and
    // process() allows a delay of up to 96000.
    const size_t length = size_t(std::ceil(kMaxDelaySeconds * m_rate)) + 1;
    m_lines.assign(size_t(std::max(channels, 0)), std::vector<float>(length, 0.0f));
    m_lowPassState.assign(m_lines.size(), 0.0f);
    m_write = 0;
    publish();
}

void Delay::publish()
{
    const Parameters& p = m_parameters;
    Runtime r;
    r.delayFrames = int(std::lround(p.delayTime * m_rate));
    r.feedback = std::clamp(p.feedback / 100, -0.99f, 0.99f);
    // Limited here and not in setParameters() because the bound moves with the rate; parameters()
    // still returns the cutoff that was set. At 48000 Hz, 15000 Hz gives a coefficient of about
    // 0.86.
    const double cutoff = std::min<double>(p.lowPassCutoff, 0.49 * m_rate);
    r.lowPass = float(1 - std::exp(-2 * M_PI * cutoff / m_rate));
    r.wet = p.wetDryMix / 100;
    r.bypass = m_bypass;
    m_mailbox.publish(r);
}

void Delay::process(float* const* channels, int channelCount, int frames)
{
    m_mailbox.fetch(m_current);
    const Runtime& r = m_current;
    if (r.bypass || m_lines.empty())
        return;
    const int length = int(m_lines[0].size());
    // At least one frame: the slot about to be written holds the oldest sample, not the input.
    const int delay = std::clamp(r.delayFrames, 1, length - 1);
    // Channels beyond those prepared have no line and pass through unchanged.
    const int count = std::min(channelCount, int(m_lines.size()));
    int write = m_write;
    for (int c = 0; c < count; ++c) {
        float* line = m_lines[size_t(c)].data();
        float lp = m_lowPassState[size_t(c)];
        float* x = channels[c];
        // Each channel starts from the same slot, so the lines stay in step and one m_write serves
        // them all.
        write = m_write;
        for (int f = 0; f < frames; ++f) {
            int read = write - delay;
            if (read < 0)
                read += length;
            // The filter sits inside the loop: lp is both what is heard and what is fed back, so
            // an echo gets duller with each round.
            lp += (line[read] - lp) * r.lowPass;
            if (std::fabs(lp) < 1e-15f)
                lp = 0; // no denormals while an echo dies away
            const float in = x[f];
            // A sample that is not finite would circle in the line for ever.
            line[write] = std::isfinite(in) ? in + lp * r.feedback : 0.0f;
            x[f] = in * (1 - r.wet) + lp * r.wet;
            if (++write == length)
                write = 0;
        }
        m_lowPassState[size_t(c)] = lp;
    }
    m_write = write;
}

} // namespace quorvane::audio
