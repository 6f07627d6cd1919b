/*
 * Runs each channel through its active bands in series and then applies the global gain. Any
 * change to a band, gain, bypass or rate makes publish() rebuild the whole coefficient set, so
 * process() gets settings that belong together. The filter memories live apart from the
 * coefficients, in m_state, and survive a change of settings.
 */
#include "audio/dsp/Equalizer.h"

#include <algorithm>
#include <cmath>

namespace quorvane::audio {

Equalizer::Equalizer(int bandCount) : m_bands(size_t(std::clamp(bandCount, 1, kMaxBands)))
{
    publish();
    m_mailbox.fetch(m_current);
}

void Equalizer::setBand(int index, const Band& band)
{
    if (index < 0 || index >= bandCount())
        return;
    // Stored as given, so band() returns what was set; the limits are applied when
    // BiquadCoefficients::make() runs in publish().
    m_bands[size_t(index)] = band;
    publish();
}

void Equalizer::setGlobalGain(float dB)
{
    m_globalGainDB = dB;
    publish();
}

void Equalizer::setBypass(bool bypass)
{
    m_bypass = bypass;
    publish();
}

void Equalizer::prepare(double sampleRate, int channels, int /*maxFrames*/)
{
    m_rate = sampleRate;
    // One fresh set of filter memories per channel, which also sets how many channels process()
    // will treat.
    m_state.assign(size_t(std::max(channels, 0)), {});
    publish();
}

void Equalizer::publish()
{
    Coefficients c;
    c.count = bandCount();
    for (int i = 0; i < c.count; ++i) {
        const Band& b = m_bands[size_t(i)];
        c.active[size_t(i)] = !b.bypass;
        c.bands[size_t(i)] = BiquadCoefficients::make(b.type, m_rate, b.frequency, b.bandwidth, b.gain);
    }
    const float gain = std::isnan(m_globalGainDB) ? 0.0f : std::clamp(m_globalGainDB, -96.0f, 24.0f);
    c.gain = std::pow(10.0f, gain / 20);
    c.bypass = m_bypass;
    m_mailbox.publish(c);
}

void Equalizer::process(float* const* channels, int channelCount, int frames)
{
    // Must be read before the fetch, which may overwrite the flag; the change from bypassed to
    // active is what triggers the reset below.
    const bool wasBypassed = m_current.bypass;
    m_mailbox.fetch(m_current);
    if (m_current.bypass)
        return;
    const int count = std::min(channelCount, int(m_state.size()));
    for (int ch = 0; ch < count; ++ch) {
        auto& state = m_state[size_t(ch)];
        if (wasBypassed)
            for (Biquad& b : state)
                b.reset(); // no ringing from before the bypass
        for (int i = 0; i < m_current.count; ++i)
            if (m_current.active[size_t(i)])
                state[size_t(i)].process(channels[ch], frames, m_current.bands[size_t(i)]);
        // At 0 dB the factor is exactly 1 and the multiplication is skipped.
        if (m_current.gain != 1.0f)
            for (int f = 0; f < frames; ++f)
                channels[ch][f] *= m_current.gain;
    }
}

} // namespace quorvane::audio
