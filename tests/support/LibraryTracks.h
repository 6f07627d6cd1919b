#pragma once

#include "library/LibraryStore.h"

#include <gtest/gtest.h>

#include <optional>

namespace quorvane::test {

/// Stores the file at `path` in `library` as an import would measure a plain tone of
/// `seconds`: the given title and artist, the album "<artist> album", cue-in at the start and
/// cue-out at the end. A refusal fails the test and gives an empty track.
inline Track insertTrack(LibraryStore& library, const QString& path, const QString& title,
                         const QString& artist, double seconds, TrackType type = TrackType::music,
                         std::optional<int64_t> category = std::nullopt)
{
    AudioAnalyzer::Result info;
    info.title = title;
    info.artist = artist;
    info.album = artist + QStringLiteral(" album");
    info.duration = seconds;
    info.cueIn = 0;
    info.cueOut = seconds;
    const std::optional<Track> track = library.insertTrack(path, info, category, type);
    EXPECT_TRUE(track.has_value()) << "could not store " << path.toStdString();
    return track.value_or(Track{});
}

} // namespace quorvane::test
