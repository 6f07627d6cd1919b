/*
 * Plays tracks by arithmetic instead of audio: a tick moves the simulated clock, shortens the time
 * left and, in auto mode, fetches the next item through the hooks. A successful start is recorded
 * and replaces what is on air; an unreadable path changes only the status.
 */
#include "FakeEngine.h"

#include "scheduling/AutoDJRules.h"

#include <algorithm>

namespace quorvane::test {

std::optional<std::pair<Track, Transition>> FakeEngine::nextItem()
{
    return hooks.nextItemProvider ? hooks.nextItemProvider() : std::nullopt;
}

bool FakeEngine::startTrack(const Track& track, const Transition& transition)
{
    if (unreadable.contains(track.path)) {
        status = QStringLiteral("Skipped “%1” — file missing or unreadable").arg(track.title);
        return false;
    }
    starts.emplace_back(track, transition);
    onAir = track;
    playing = true;
    left = playingLength(track);
    status.clear();
    Q_EMIT trackStarted(track);
    return true;
}

std::optional<Track> FakeEngine::resumeSnapshot(double minimumRemaining)
{
    if (!playing || !onAir || left < minimumRemaining)
        return std::nullopt;
    Track rest = *onAir;
    // Moves the cue-in past what has aired: 240 s long with 85 s left starts 155 s further in. A
    // negative cue-in counts as 0.
    rest.cueIn = std::max(0.0, rest.cueIn) + playingLength(rest) - left;
    return rest;
}

void FakeEngine::putOnAir(const Track& track, double secondsLeft)
{
    onAir = track;
    playing = true;
    left = secondsLeft;
}

void FakeEngine::tick(SimulatedClock& clock, double dt)
{
    clock.advance(dt);
    if (playing)
        left = std::max(0.0, left - dt);
    Q_EMIT ticked(clock.now());
    if (!playing)
        return;
    const size_t before = starts.size();
    const std::optional<Transition> coming = hooks.peekTransition ? hooks.peekTransition() : std::nullopt;
    const double lead = autodj::overlapSeconds(coming.value_or(Transition::crossfade()), transitions);
    if (autoMode && left <= lead + 0.02) {
        // Unreadable items are skipped, but at most five per tick, so a provider that offers
        // nothing else cannot hang the loop.
        for (int attempt = 0; attempt < 5; ++attempt) {
            const auto next = nextItem();
            if (!next || startTrack(next->first, next->second))
                break;
        }
    }
    // The deck empties only if the advance above started nothing.
    if (starts.size() == before && left <= 0.03) {
        playing = false;
        onAir.reset();
    }
}

} // namespace quorvane::test
