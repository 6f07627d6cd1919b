#pragma once

#include "playout/PlayoutRules.h"

#include <functional>
#include <vector>

namespace quorvane {

namespace audio {
class PlayerNode;
}

/// The volume ramps the engine's tick steps: the decks' crossfades, fades and ducks, and the
/// carts' fade-ins, side by side in one list so that one tick moves them all on the same
/// clock. A deck's ramp names the deck, not its player, so that a deck reloaded mid-ramp is
/// still the one that moves; a cart's ramp holds the cart's player, which stays in the graph
/// while it fades. At most one ramp of a kind runs per deck or cart.
///
/// Thread contract: main thread only, like the player volumes it sets.
class RampList {
public:
    using Ramp = PlayoutRules::Ramp;
    using RampKind = PlayoutRules::RampKind;
    /// The player of deck 0 or 1.
    using DeckPlayer = std::function<audio::PlayerNode*(int deck)>;

    /// Moves `deck` from `from` to `to` over `seconds` from `start`, on the kind's curve.
    void rampDeck(int deck, RampKind kind, float from, float to, Date start, double seconds);
    bool hasRamp(int deck) const;
    /// Some deck fades out (a stop or the old side of a crossfade).
    bool hasFadeOut() const;
    bool isFadingOut(int deck) const;
    void dropRampsOf(int deck);
    /// Drops every deck's ramp; the carts' fades go on.
    void dropDeckRamps();

    /// Raises a cart player from silence to full volume over `seconds` from `start` on the
    /// decks' fade-in curve, in place of any fade it had.
    void fadeInCart(audio::PlayerNode& player, Date start, double seconds);
    /// Ends the player's fade where it stands; harmless when it has none.
    void cancelCartFade(const audio::PlayerNode& player);

    /// Sets every ramped player to its volume at `now` and drops the ramps that have
    /// finished. Returns the decks whose fade-out finished, which the caller stops.
    std::vector<int> run(Date now, const DeckPlayer& deckPlayer);

private:
    std::vector<Ramp> m_ramps;
};

} // namespace quorvane
