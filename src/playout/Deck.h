#pragma once

#include "core/Models.h"

#include <QString>

#include <optional>

namespace quorvane {

namespace audio {
class PlayerNode;
}

/// One music deck: its player in the station graph and the segment of the track last loaded,
/// in seconds from the start of the file. Main thread.
class Deck {
public:
    Deck(audio::PlayerNode* player, double sampleRate) : m_player(player), m_rate(sampleRate) {}

    audio::PlayerNode* player() const { return m_player; }
    const std::optional<Track>& track() const { return m_track; }
    double startOffset() const { return m_startOffset; }
    double endTime() const { return m_endTime; }
    double segmentLength() const { return m_endTime - m_startOffset; }

    /// The engine's own flag: set by a start, cleared by every stop.
    bool isPlaying = false;

    /// Schedules the track's playable segment: from its cue-in (but at least half a second
    /// before the end of the file) to its cue-out, capped at its duration and the file's end.
    /// False with a plain-English *error when the file can't be read or nothing is left to
    /// play; the segment bounds may already hold the new values, `track` keeps the old one.
    bool load(const Track& track, QString* error);
    /// Seconds from the start of the file: the segment start plus what the player has
    /// rendered since it started, while the deck plays.
    double position() const;

private:
    audio::PlayerNode* m_player;
    double m_rate;
    std::optional<Track> m_track;
    double m_startOffset = 0;
    double m_endTime = 0;
};

} // namespace quorvane
