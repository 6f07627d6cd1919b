#pragma once

#include "core/Models.h"

namespace quorvane {

namespace audio {
class PlayerNode;
}

/// The engine's timing and level rules, kept apart from the graph so each can be checked on
/// its own. Everything here is a pure function of its arguments.
namespace PlayoutRules {

/// How long before the end of a segment of `length` seconds the next item starts, for the
/// transition it comes in with. `crossfadeDefault` stands in for a crossfade without its
/// own seconds (the user default "crossfadeSeconds"). Never negative.
double leadTime(double length, const Transition& transition, double crossfadeDefault);

/// How long a crossfade lasts: at most half the new item, what is left of the old song (but
/// at least 0.1 s) and the lead time, and never less than 0.1 s.
double crossfadeLength(double lead, double newLength, double oldRemaining);

/// "duckLevel" as the engine uses it: 0.05…0.9.
float duckLevel(double stored);

/// The side-chain key's strength for a linear peak: 0 at -42 dBFS, 1 at -18 dBFS (unclamped).
float keyLevel(float peak);

/// "deadAirSeconds" as the engine uses it: at least 1 s.
double deadAirLimit(double stored);

/// Whether one meter buffer counts as sound: the on-air faders' product `gain` is below
/// 0.001 (faders down never count as dead air), or the peak taken back before the faders is
/// above the silence threshold.
bool isAudible(float level, float gain, float threshold);

enum class RampKind { fadeIn, fadeOut, duck };

/// A volume ramp on a deck or a cart player: sine fade-in, cosine fade-out, or a straight
/// line for a duck.
struct Ramp {
    int deck = 0;
    RampKind kind = RampKind::fadeIn;
    float from = 0;
    float to = 1;
    Date start = 0;
    double duration = 0;
    /// The cart player the ramp moves, in place of `deck`; null on a deck's ramp. Only the
    /// engine that steps the ramp reads it.
    audio::PlayerNode* cart = nullptr;

    bool isDeck(int index) const { return !cart && deck == index; }

    /// Progress 0…1 at `now`.
    double progress(Date now) const;
    float volumeAt(Date now) const;
};

} // namespace PlayoutRules

} // namespace quorvane
