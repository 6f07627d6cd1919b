#pragma once

#include "Sound.h"

#include "audio/dsp/Reverb.h"

namespace quorvane::demo {

/// The last steps of every piece: its room, its level and its ends.
namespace mastering {

/// The piece through the station's own feedback-delay reverb, fully wet (for a send bus).
Stereo reverb(const Stereo& send, audio::ReverbFactoryPreset room, double decaySeconds);

/// Brings the piece to `rmsDB` (over both channels, the whole piece) with no sample above
/// `ceilingDB`: gain, then a look-ahead peak limiter that rides down only the loudest
/// moments, a few times until the level lands. Digital silence stays silent.
void loudness(Stereo& piece, double rmsDB, double ceilingDB);
/// Scales the piece so its loudest sample sits at `peakDB`; nothing else changes.
void peakTo(Stereo& piece, double peakDB);

/// Fades the `seconds` before frame `end` down to nothing (a cubic curve: the music stays
/// present, then goes quickly), and silences everything after it.
void fadeOut(Stereo& piece, int64_t end, double seconds);

double peakDB(const Stereo& piece);
double rmsDB(const Stereo& piece, int64_t from = 0, int64_t to = -1);

} // namespace mastering

} // namespace quorvane::demo
