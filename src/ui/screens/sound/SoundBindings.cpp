/*
 * Computes new station settings from old ones. The with… functions take the settings by value and
 * return the changed copy, so nothing reaches a store until the caller passes the result on.
 */
#include "ui/screens/sound/SoundBindings.h"

#include <cmath>

namespace quorvane::sound {

namespace {
constexpr double kHalfNudge = 1e-6;
constexpr double kBandStep = 0.5;
} // namespace

float roundToStep(float value, double step)
{
    const double q = double(value) / step;
    // The factor moves the quotient away from zero for either sign: 12.5 becomes 12.5000125 and
    // rounds to 13, giving 0.65 at a step of 0.05. The step must not be zero.
    return float(std::round(q * (1 + kHalfNudge)) * step);
}

float gain(const StationFXSettings& settings, int band)
{
    return band >= 0 && size_t(band) < settings.gains.size() ? settings.gains[size_t(band)] : 0.0f;
}

StationFXSettings withGain(StationFXSettings settings, int band, float dB)
{
    if (settings.gains.size() < size_t(StationFXSettings::kBandCount))
        settings.gains.resize(StationFXSettings::kBandCount, 0.0f);
    // The band must lie within the list; unlike gain(), this does not check it.
    settings.gains[size_t(band)] = roundToStep(dB, kBandStep);
    settings.eqPreset = kCustom;
    return settings;
}

StationFXSettings withField(StationFXSettings settings, float StationFXSettings::*field,
                            QString StationFXSettings::*preset, float value, double step)
{
    settings.*field = roundToStep(value, step);
    settings.*preset = kCustom;
    return settings;
}

} // namespace quorvane::sound
