#pragma once

#include "playout/StationFXSettings.h"

namespace quorvane::sound {

/// The name a panel's preset takes once one of its faders has moved.
inline const QString kCustom = QStringLiteral("Custom");

/// `value` brought to the nearest whole multiple of `step`, halves away from zero. A value
/// that was typed as a half (0.625 at 0.05) reaches here a hair below it as a float, so the
/// quotient is nudged outwards by far less than any fader can move.
float roundToStep(float value, double step);

/// The band's gain, 0 dB for a band the list does not reach.
float gain(const StationFXSettings& settings, int band);
/// The settings with the band set to `dB` rounded to 0.5 dB and the equaliser renamed
/// "Custom"; a short gains list is first extended with 0 dB to all seven bands.
StationFXSettings withGain(StationFXSettings settings, int band, float dB);
/// The settings with one numeric field set to `value` rounded to `step` and the panel's
/// preset name (eqPreset or reverbPreset) set to "Custom".
StationFXSettings withField(StationFXSettings settings, float StationFXSettings::*field,
                            QString StationFXSettings::*preset, float value, double step);

} // namespace quorvane::sound
