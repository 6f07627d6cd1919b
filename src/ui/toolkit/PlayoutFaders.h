#pragma once

#include <QWidget>

#include <array>

namespace quorvane {

class VFader;

/// The five station-wide playout settings on faders: crossfade, hard-trigger fade, duck
/// level, silence threshold and dead-air time. Each reads and writes its user default
/// directly (the services read the key when they need it), snapped to its step; a key
/// written anywhere else redraws its fader.
class PlayoutFaders : public QWidget {
    Q_OBJECT
public:
    enum class Setting { crossfade, hardFade, duckLevel, silenceDB, deadAir };
    static constexpr int kSettingCount = 5;

    PlayoutFaders(qreal faderHeight, qreal faderWidth, QWidget* parent = nullptr);

    static QString key(Setting setting);
    static double defaultValue(Setting setting);
    /// A fader value brought onto the setting's step (halves away from zero).
    static double quantise(Setting setting, float value);

    VFader* fader(Setting setting) const { return m_faders[int(setting)]; }

private:
    std::array<VFader*, kSettingCount> m_faders{};
};

} // namespace quorvane
