#pragma once

#include "core/Models.h"

#include <functional>
#include <optional>
#include <utility>

namespace quorvane {

/// The questions the playout engine asks the Auto DJ, synchronously on the main thread: the
/// next item and the transition the coming one will take while it decides to advance, and, on
/// every tick, the track that would come next, so that the engine can read it ahead (asking
/// consumes nothing). They are answers, not announcements, so they are calls rather than
/// signals; what the engine tells (a start, a tick, a resumed song) it announces by its signals.
struct PlayoutHooks {
    std::function<std::optional<std::pair<Track, Transition>>()> nextItemProvider;
    std::function<std::optional<Transition>()> peekTransition;
    std::function<std::optional<Track>()> peekNextTrack;
};

} // namespace quorvane
