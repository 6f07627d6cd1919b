#pragma once

#include <array>
#include <memory>
#include <vector>

namespace quorvane {

namespace audio {
class PlayerNode;
}

class Deck;

/// The station's two decks, which of them is on air, and which a pausing cart holds paused.
/// A track always starts on the idle deck and the switch hands it the air, so the song it
/// follows can fade, duck or wait under it on the other deck. The engine decides when to
/// switch and what each transition does; this pair only keeps the decks' transport straight:
/// a stopped deck is silent and settled, and a paused deck comes back only if it still plays.
///
/// Thread contract: main thread only, like the players' transport calls it makes.
class DeckPair {
public:
    DeckPair();
    ~DeckPair();
    DeckPair(const DeckPair&) = delete;
    DeckPair& operator=(const DeckPair&) = delete;

    /// Puts deck `index` (0 or 1) on `player`, a node of the graph that outlives the pair.
    void place(int index, audio::PlayerNode* player, double sampleRate);

    Deck& deck(int index) { return *m_decks[size_t(index)]; }
    const Deck& deck(int index) const { return *m_decks[size_t(index)]; }
    /// The deck on air: the one whose track was the last to start or resume.
    int onAir() const { return m_onAir; }
    int idle() const { return 1 - m_onAir; }
    Deck& onAirDeck() { return deck(m_onAir); }
    const Deck& onAirDeck() const { return deck(m_onAir); }
    /// Hands the air to deck `index`.
    void setOnAir(int index) { m_onAir = index; }
    bool anyPlaying() const;

    /// Starts the loaded deck from `volume` (0 for a fade-in the ramps raise).
    void play(int index, float volume);
    /// Stops the deck at once and settles its player silent.
    void stop(int index);
    void stopAll();

    /// Pauses the playing decks; nothing when they are paused already.
    void pausePlaying();
    /// Plays the paused decks that still play on; false when none was paused.
    bool resumePaused();
    /// Pauses the deck on air alone (a song that came back under a pausing cart).
    void pauseOnAir();
    /// Forgets the paused decks without playing them (they were stopped).
    void forgetPaused() { m_paused.clear(); }
    bool onAirPaused() const;

private:
    std::array<std::unique_ptr<Deck>, 2> m_decks;
    int m_onAir = 0;
    std::vector<int> m_paused;
};

} // namespace quorvane
