#include "playout/MixerState.h"

#include "core/UserDefaults.h"

#include <algorithm>
#include <cmath>

namespace quorvane {

namespace {
QString gainKey(int n)
{
    return QStringLiteral("mixer.gain.%1").arg(n);
}
QString muteKey(int n)
{
    return QStringLiteral("mixer.mute.%1").arg(n);
}
} // namespace

MixerState::MixerState(QObject* parent) : QObject(parent)
{
    auto& defaults = UserDefaults::standard();
    for (int n = 0; n < kMixerChannelCount; ++n) {
        const QJsonValue gain = defaults.value(gainKey(n));
        m_gainsDB[n] = gain.isDouble() ? std::clamp(float(gain.toDouble()), kMinDB, kMaxDB) : 0.0f;
        const QJsonValue mute = defaults.value(muteKey(n));
        m_muted[n] = mute.isBool() && mute.toBool();
    }
}

void MixerState::setGain(MixerChannel channel, float dB)
{
    const int n = int(channel);
    m_gainsDB[n] = std::isnan(dB) ? kMinDB : std::clamp(dB, kMinDB, kMaxDB);
    Q_EMIT gainsChanged();
    UserDefaults::standard().setValue(gainKey(n), double(m_gainsDB[n]));
    if (onChange)
        onChange();
}

void MixerState::toggleMute(MixerChannel channel)
{
    const int n = int(channel);
    m_muted[n] = !m_muted[n];
    Q_EMIT mutedChanged();
    UserDefaults::standard().setValue(muteKey(n), m_muted[n]);
    if (onChange)
        onChange();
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
