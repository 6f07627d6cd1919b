#pragma once

#include "core/Models.h"

#include <functional>
#include <optional>
#include <utility>

namespace quorvane {

/// The two questions the playout engine asks the Auto DJ while it decides to advance: the next
/// item, and the transition the coming one will take. Asked synchronously on the main thread.
/// They are answers, not announcements, so they are calls rather than signals; what the engine
/// tells (a start, a tick, a resumed song) it announces by its signals.
struct PlayoutHooks {
    std::function<std::optional<std::pair<Track, Transition>>()> nextItemProvider;
    std::function<std::optional<Transition>()> peekTransition;
};

} // namespace quorvane
