#pragma once

#include "core/Models.h"

#include <functional>
#include <optional>
#include <utility>

namespace quorvane {

/// The hooks through which the Auto DJ drives the playout engine. The engine calls them
/// synchronously on the main thread: the next item and the coming transition while it decides
/// to advance, the started track from inside every successful start, the tick every 1/30 s,
/// and the resumed song when a song that waited under an item takes the air again. The track
/// that would come next is asked for on every tick, so that the engine can read it ahead; it
/// consumes nothing.
struct PlayoutHooks {
    std::function<std::optional<std::pair<Track, Transition>>()> nextItemProvider;
    std::function<std::optional<Transition>()> peekTransition;
    std::function<std::optional<Track>()> peekNextTrack;
    std::function<void(const Track&)> onTrackStarted;
    std::function<void(Date)> onTick;
    std::function<void(const Track&)> onSongResumed;
};

} // namespace quorvane
