/*
 * Holds the fader gains, mutes and meter levels in arrays indexed by channel; gains and mutes are
 * loaded once at construction and written back by their setters. The playout values have no copy
 * here: they are read and written through the settings, and a change comes back as a signal
 * through the user defaults, whoever made it. The meter levels are fed by publish() alone and are
 * not saved.
 */
#include "playout/MixerState.h"

#include "core/StationDefaults.h"
#include "core/UserDefaults.h"

#include <algorithm>
#include <cmath>

namespace quorvane {

static_assert(settings::mixerGainDB.count() == kMixerChannelCount &&
              settings::mixerMuted.count() == kMixerChannelCount);

namespace {

const Setting<double>& playoutSetting(PlayoutValue value)
{
    // The enum value is the index, so this order must follow PlayoutValue.
    static const Setting<double>* const kSettings[kPlayoutValueCount] = {
        &settings::crossfadeSeconds, &settings::hardTriggerFadeSeconds, &settings::duckLevel,
        &settings::silenceThresholdDB, &settings::deadAirSeconds};
    return *kSettings[int(value)];
}

} // namespace

MixerState::MixerState(QObject* parent) : QObject(parent)
{
    for (int n = 0; n < kMixerChannelCount; ++n) {
        m_gainsDB[n] = std::clamp(float(settings::mixerGainDB.read(n)), kMinDB, kMaxDB);
        m_muted[n] = settings::mixerMuted.read(n);
    }
    // The settings screens and a hand-edited value reach the faders too.
    connect(&UserDefaults::standard(), &UserDefaults::changed, this, [this](const QString& key) {
        for (int i = 0; i < kPlayoutValueCount; ++i)
            if (key == playoutKey(PlayoutValue(i)))
                Q_EMIT playoutValueChanged(PlayoutValue(i));
    });
}

double MixerState::playoutValue(PlayoutValue value) const
{
    return playoutSetting(value).read();
}

void MixerState::setPlayoutValue(PlayoutValue value, double stored)
{
    playoutSetting(value).write(stored);
}

QString MixerState::playoutKey(PlayoutValue value)
{
    return playoutSetting(value).key();
}

double MixerState::playoutDefault(PlayoutValue value)
{
    return playoutSetting(value).defaultJson().toDouble();
}

void MixerState::setGain(MixerChannel channel, float dB)
{
    const int n = int(channel);
    // NaN is caught first because std::clamp would pass it through, every comparison with it being
    // false. It lands at the bottom of the fader, which linear() turns into silence.
    m_gainsDB[n] = std::isnan(dB) ? kMinDB : std::clamp(dB, kMinDB, kMaxDB);
    Q_EMIT gainsChanged();
    settings::mixerGainDB.write(n, m_gainsDB[n]);
}

void MixerState::toggleMute(MixerChannel channel)
{
    const int n = int(channel);
    m_muted[n] = !m_muted[n];
    Q_EMIT mutedChanged();
    settings::mixerMuted.write(n, m_muted[n]);
}

float MixerState::linear(MixerChannel channel) const
{
    const int n = int(channel);
    if (m_muted[n] || m_gainsDB[n] <= -59.9f)
        return 0;
    return std::pow(10.0f, m_gainsDB[n] / 20.0f);
}

void MixerState::publish(const float* peaks, int count)
{
    bool changed = false;
    for (int i = 0; i < std::min(count, kMixerChannelCount); ++i) {
        // Maps -60…0 dB onto 0…1: a peak of 0.1 is -20 dB and gives (-20 + 60) / 60 = 0.67. The
        // floor of 1e-9 keeps log10 away from zero on a silent channel.
        const float target = std::clamp((20 * std::log10(std::max(1e-9f, peaks[i])) + 60) / 60, 0.0f, 1.0f);
        float value = std::max(target, 0.82f * m_levels[i]);
        if (value < 0.005f)
            value = 0;
        if (std::abs(value - m_levels[i]) > 0.004f) {
            m_levels[i] = value;
            changed = true;
        }
    }
    if (changed)
        Q_EMIT levelsChanged();
}

} // namespace quorvane
