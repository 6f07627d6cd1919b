/*
 * Keeps running volume ramps for decks and carts in one list and applies them on each run(). An
 * entry with a cart pointer belongs to that cart; without one it belongs to the deck it names.
 * Finished ramps leave the list in the same run() that sets their last volume, and finished deck
 * fade-outs are reported to the caller.
 */
#include "playout/RampList.h"

#include "audio/graph/PlayerNode.h"

#include <algorithm>

namespace quorvane {

using PlayoutRules::RampKind;

void RampList::rampDeck(int deck, RampKind kind, float from, float to, Date start, double seconds)
{
    // Adds without replacing: a caller that wants older ramps gone calls dropRampsOf() first, as
    // resumeUnderDeck() does. With several ramps on one deck, the last in the list sets its
    // volume.
    m_ramps.push_back({deck, kind, from, to, start, seconds});
}

bool RampList::hasRamp(int deck) const
{
    return std::any_of(m_ramps.begin(), m_ramps.end(), [deck](const Ramp& r) { return r.isDeck(deck); });
}

bool RampList::hasFadeOut() const
{
    return std::any_of(m_ramps.begin(), m_ramps.end(),
                       [](const Ramp& r) { return !r.cart && r.kind == RampKind::fadeOut; });
}

bool RampList::isFadingOut(int deck) const
{
    return std::any_of(m_ramps.begin(), m_ramps.end(),
                       [deck](const Ramp& r) { return r.isDeck(deck) && r.kind == RampKind::fadeOut; });
}

void RampList::dropRampsOf(int deck)
{
    std::erase_if(m_ramps, [deck](const Ramp& r) { return r.isDeck(deck); });
}

void RampList::dropDeckRamps()
{
    // A cart's fade is the cart bank's: stopping or restarting the decks leaves it rising.
    std::erase_if(m_ramps, [](const Ramp& r) { return !r.cart; });
}

void RampList::fadeInCart(audio::PlayerNode& player, Date start, double seconds)
{
    cancelCartFade(player);
    // The 0 is only a filler: isDeck() is false for an entry with a cart, so deck 0 is not
    // affected.
    m_ramps.push_back({0, RampKind::fadeIn, 0, 1, start, seconds, &player});
}

void RampList::cancelCartFade(const audio::PlayerNode& player)
{
    std::erase_if(m_ramps, [&player](const Ramp& r) { return r.cart == &player; });
}

std::vector<int> RampList::run(Date now, const DeckPlayer& deckPlayer)
{
    // Collected first and erased afterwards, because erasing inside the loop would invalidate its
    // iterators.
    std::vector<Ramp> finished;
    for (const Ramp& r : m_ramps) {
        audio::PlayerNode* player = r.cart ? r.cart : deckPlayer(r.deck);
        // Set before the progress check, so a late tick still puts the player at the ramp's end
        // level.
        player->setVolume(r.volumeAt(now));
        if (r.progress(now) >= 1)
            finished.push_back(r);
    }
    std::vector<int> fadedOut;
    for (const Ramp& done : finished) {
        if (!done.cart && done.kind == RampKind::fadeOut)
            fadedOut.push_back(done.deck);
        // This relies on one ramp per kind: a second of the same kind on that deck or cart would
        // go too, even midway.
        std::erase_if(m_ramps, [&done](const Ramp& r) {
            return r.cart == done.cart && r.deck == done.deck && r.kind == done.kind;
        });
    }
    return fadedOut;
}

} // namespace quorvane
