/*
 * Adds mono or stereo sounds into a stereo piece at a frame position, skipping whatever falls
 * before its start or past its end, so the piece never grows.
 */
#include "Sound.h"

#include <algorithm>

namespace quorvane::demo {

void Stereo::mix(const Mono& sound, int64_t at, float gain, float pan)
{
    // Equal-power panning scaled to leave the centre at full gain: hard left gives 1.41 left and 0
    // right.
    const double angle = (std::clamp(pan, -1.0f, 1.0f) + 1) * M_PI / 4;
    const float gl = gain * float(std::cos(angle)) * float(M_SQRT2);
    const float gr = gain * float(std::sin(angle)) * float(M_SQRT2);
    const int64_t end = std::min(frames(), at + int64_t(sound.size()));
    for (int64_t i = std::max<int64_t>(at, 0); i < end; ++i) {
        left[size_t(i)] += gl * sound[size_t(i - at)];
        right[size_t(i)] += gr * sound[size_t(i - at)];
    }
}

void Stereo::mix(const Stereo& other, int64_t at, float gain)
{
    const int64_t end = std::min(frames(), at + other.frames());
    for (int64_t i = std::max<int64_t>(at, 0); i < end; ++i) {
        left[size_t(i)] += gain * other.left[size_t(i - at)];
        right[size_t(i)] += gain * other.right[size_t(i - at)];
    }
}

} // namespace quorvane::demo
