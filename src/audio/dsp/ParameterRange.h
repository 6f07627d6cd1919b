#pragma once

#include <algorithm>
#include <cmath>
#include <type_traits>

namespace quorvane::audio {

/// A setting brought into its range; one that is not a number takes its default, so no
/// stored or typed value can make a unit unstable.
template <typename T>
T clampOr(T value, std::type_identity_t<T> low, std::type_identity_t<T> high,
          std::type_identity_t<T> fallback)
{
    return std::isnan(value) ? fallback : std::clamp(value, low, high);
}

} // namespace quorvane::audio
