#pragma once

#include "Sound.h"

#include <string>
#include <vector>

namespace quorvane::demo {

/// The lead instrument of a song.
enum class Lead { fmBell, squareish, pluck, brass, flute, organ };
/// How the drums of a song go.
enum class Groove { fourOnTheFloor, backbeat, halfTime, shuffle };

/// What makes one demo song differ from the others.
struct SongStyle {
    uint64_t seed;
    double bpm;
    int keyRoot; // MIDI note of the key's tonic, in the bass octave
    bool minor;
    std::vector<int> verse; // scale degrees (0 = tonic), one chord a bar, repeated
    std::vector<int> chorus;
    Lead lead;
    Groove groove;
    /// Pad brightness 0 … 1 and the room's decay in seconds.
    double padBrightness;
    double roomSeconds;
    /// The body's length aimed at, in seconds (the bar count is rounded to whole phrases).
    double seconds;
};

/// The six songs' styles, in file order.
const std::vector<SongStyle>& songStyles();

/// Frames of digital silence before a song and after its fade.
constexpr double kSongLeadIn = 0.4;
constexpr double kSongFade = 2.0;
constexpr double kSongTail = 0.5;

constexpr double kSongRmsDB = -16;

/// A whole song before its mastering: 0.4 s of silence, the music, its last 2 s fading out,
/// 0.5 s of silence.
Stereo renderSong(const SongStyle& style);
/// Brings a song to -16 dBFS RMS with no sample above `ceilingDB`.
void masterSong(Stereo& song, double ceilingDB);

} // namespace quorvane::demo
