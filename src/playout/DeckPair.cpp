#include "playout/DeckPair.h"

#include "playout/Deck.h"
#include "audio/graph/PlayerNode.h"

#include <algorithm>

namespace quorvane {

DeckPair::DeckPair() = default;
DeckPair::~DeckPair() = default;

void DeckPair::place(int index, audio::PlayerNode* player, double sampleRate)
{
    m_decks[size_t(index)] = std::make_unique<Deck>(player, sampleRate);
}

bool DeckPair::anyPlaying() const
{
    return std::any_of(m_decks.begin(), m_decks.end(), [](const auto& d) { return d->isPlaying; });
}

void DeckPair::play(int index, float volume)
{
    Deck& d = deck(index);
    d.player()->setVolume(volume);
    d.player()->play();
    d.isPlaying = true;
}

void DeckPair::stop(int index)
{
    Deck& d = deck(index);
    d.player()->stop();
    // The player's volume glides over one block; settling it at 0 while the deck is silent
    // keeps the next start (which sets its own volume) from opening with a burst of the
    // volume the deck had before.
    d.player()->setVolume(0);
    d.isPlaying = false;
}

void DeckPair::stopAll()
{
    for (int i = 0; i < 2; ++i)
        stop(i);
}

void DeckPair::pausePlaying()
{
    if (!m_paused.empty())
        return;
    for (int i = 0; i < 2; ++i) {
        if (deck(i).isPlaying) {
            m_paused.push_back(i);
            deck(i).player()->pause();
        }
    }
}

bool DeckPair::resumePaused()
{
    if (m_paused.empty())
        return false;
    for (int i : m_paused)
        if (deck(i).isPlaying)
            deck(i).player()->play();
    m_paused.clear();
    return true;
}

void DeckPair::pauseOnAir()
{
    onAirDeck().player()->pause();
    m_paused = {m_onAir};
}

bool DeckPair::onAirPaused() const
{
    return std::find(m_paused.begin(), m_paused.end(), m_onAir) != m_paused.end();
}

} // namespace quorvane
