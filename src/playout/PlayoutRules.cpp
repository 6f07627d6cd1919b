/*
 * Works out transition lead times, crossfade lengths, level limits and ramp volumes from plain
 * numbers, keeping no state. Ramp::progress() turns the clock into a share from 0 to 1, and
 * volumeAt() shapes that share into a gain. The tick passes stored settings through duckLevel()
 * and deadAirLimit() before using them.
 */
#include "playout/PlayoutRules.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace quorvane::PlayoutRules {

double leadTime(double length, const Transition& t, double crossfadeDefault)
{
    double share = 0;
    double seconds = 0;
    switch (t.kind) {
    case Transition::Kind::cut:
        return 0;
    case Transition::Kind::crossfade:
        share = 0.4;
        seconds = t.seconds.value_or(crossfadeDefault);
        break;
    case Transition::Kind::duck:
    case Transition::Kind::sidechain:
    case Transition::Kind::under:
        share = 0.8;
        seconds = t.seconds.value_or(0);
        break;
    }
    if (std::isnan(seconds) || std::isnan(length))
        return 0;
    // A 10 s segment with a 5 s crossfade gives min(4, 5) = 4 s.
    const double lead = length >= 0 ? std::min(share * length, seconds) : std::min(0.0, seconds);
    return std::max(0.0, lead);
}

double crossfadeLength(double lead, double newLength, double oldRemaining)
{
    return std::max(0.1,
                    std::min(0.5 * std::max(0.0, newLength), std::min(std::max(0.1, oldRemaining), lead)));
}

float duckLevel(double stored)
{
    // Negated so that NaN, which fails the comparison, also gets the floor.
    if (!(stored >= 0.05))
        return 0.05f;
    return float(std::min(stored, 0.9));
}

float keyLevel(float peak)
{
    // The floor keeps log10 away from zero: silence gives (-180 + 42) / 24 = -5.75.
    return (20 * std::log10(std::max(1e-9f, peak)) + 42) / 24;
}

double deadAirLimit(double stored)
{
    return stored > 1 ? stored : 1;
}

bool isAudible(float level, float gain, float threshold)
{
    return gain < 0.001f || level / gain > threshold;
}

double Ramp::progress(Date now) const
{
    // Zero, negative and NaN durations count as finished, which also avoids dividing by zero.
    if (!(duration > 0))
        return 1;
    return std::clamp((now - start) / duration, 0.0, 1.0);
}

float Ramp::volumeAt(Date now) const
{
    const double p = progress(now);
    // The squares of sine and cosine add up to 1, so halfway through a full-level crossfade both
    // sides stand near 0.707. A fade-in ignores `from` and a fade-out ignores `to`.
    switch (kind) {
    case RampKind::fadeIn:
        return float(to * std::sin(p * std::numbers::pi / 2));
    case RampKind::fadeOut:
        return float(from * std::cos(p * std::numbers::pi / 2));
    case RampKind::duck:
        return float(from + (to - from) * p);
    }
    return to;
}

} // namespace quorvane::PlayoutRules
