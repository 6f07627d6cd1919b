#pragma once

#include "core/Models.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

namespace quorvane {

namespace audio {
class FrameSource;
class PlayerNode;
} // namespace audio

/// One music deck: its player in the station graph and the segment of the track last loaded,
/// in seconds from the start of the file. Main thread, except segmentOf(), which any thread
/// may call.
class Deck {
public:
    /// The playable segment of a track in its file.
    struct Segment {
        double startOffset = 0; ///< seconds from the start of the file
        double endTime = 0;
        int64_t startFrame = 0;
        int64_t frames = 0;
        /// False when nothing is left to play or the frames are out of a player's range.
        bool playable = false;
    };
    /// The segment of `track` from its cue-in (but at least half a second before the end of
    /// the file) to its cue-out, capped at its duration and the file's end, in a file of
    /// `fileFrames` frames at `rate` (0 frames: as long as the library measured).
    static Segment segmentOf(const Track& track, int64_t fileFrames, double rate);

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
    /// The same with the track's file already open as `source` (read ahead, perhaps, so that
    /// the start reads nothing itself).
    bool load(const Track& track, std::unique_ptr<audio::FrameSource> source, QString* error);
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
