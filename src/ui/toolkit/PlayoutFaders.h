#pragma once

#include "playout/MixerState.h"

#include <QWidget>

#include <array>

namespace quorvane {

class VFader;

/// The five station-wide playout values on faders: crossfade, hard-trigger fade, duck level,
/// silence threshold and dead-air time. Each reads and writes its value on the mixer,
/// snapped to its step; a value changed anywhere else redraws its fader.
class PlayoutFaders : public QWidget {
    Q_OBJECT
public:
    using Setting = PlayoutValue;
    static constexpr int kSettingCount = kPlayoutValueCount;

    PlayoutFaders(MixerState& mixer, qreal faderHeight, qreal faderWidth, QWidget* parent = nullptr);

    static QString key(Setting setting);
    static double defaultValue(Setting setting);
    /// A fader value brought onto the setting's step (halves away from zero).
    static double quantise(Setting setting, float value);

    VFader* fader(Setting setting) const { return m_faders[int(setting)]; }

private:
    std::array<VFader*, kSettingCount> m_faders{};
};

} // namespace quorvane
