#pragma once

#include "Sound.h"

#include <vector>

namespace quorvane::demo {

/// Attack, decay, sustain level and release of a note, in seconds (sustain 0 … 1). The
/// release follows the note's held length.
struct Envelope {
    double attack = 0.005;
    double decay = 0.2;
    double sustain = 0.7;
    double release = 0.2;
};

/// The instruments of the demo audio: each renders one note as a mono sound, from its start to
/// the end of its release, at a peak of about 1.
namespace voice {

/// Additive synthesis: harmonics 1, 2, 3 … with the given amplitudes, each as a pair of
/// slightly detuned partials (`detuneCents` apart) for a moving, choral tone; optional
/// vibrato.
Mono additive(double hz, double held, const std::vector<float>& harmonics, const Envelope& env,
              double detuneCents = 0, double vibratoHz = 0, double vibratoCents = 0);

/// Two-operator FM: a modulator at `ratio` × the pitch whose index falls from `index` by
/// half every `indexHalfLife` seconds, so the note starts bright and mellows.
Mono fm(double hz, double held, double ratio, double index, double indexHalfLife, const Envelope& env);

/// A Karplus-Strong plucked string: a burst of noise circling a delay line one period long,
/// averaged a little on every pass. `brightness` 0 … 1 sets how fast the highs die.
Mono pluck(double hz, double seconds, double brightness, uint64_t seed);

/// A kick drum: a sine swept down in pitch, with a short click.
Mono kick(double fromHz = 140, double toHz = 45, double seconds = 0.45);
/// A snare: band-passed noise over a short tone.
Mono snare(uint64_t seed, double seconds = 0.22);
/// A hi-hat: high-passed noise with a short (closed) or longer (open) decay.
Mono hat(uint64_t seed, bool open);
/// A crash: bright noise with a long decay.
Mono crash(uint64_t seed, double seconds = 1.6);
/// Noise through a band that glides from `fromHz` to `toHz` (exponentially), with a
/// raised-sine swell over its length, or a swell that peaks at `peakAt` (0 … 1) of it.
Mono noiseSweep(double seconds, double fromHz, double toHz, uint64_t seed, double peakAt = 1.0);
/// A sine gliding from `fromHz` to `toHz` (exponentially) with a swell like noiseSweep's.
Mono toneSweep(double seconds, double fromHz, double toHz, double peakAt = 1.0);

} // namespace voice

} // namespace quorvane::demo
