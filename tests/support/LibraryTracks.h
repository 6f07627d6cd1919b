#pragma once

#include "library/LibraryStore.h"

#include <QTest>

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

/// Reads the tracks of `library` again and waits until the read is in place, for a test that
/// wrote the table itself: until then the library answers from the list it had.
inline void reloadTracks(LibraryStore& library)
{
    library.reloadTracks();
    EXPECT_TRUE(QTest::qWaitFor([&] { return library.tracksLoaded(); }, 10'000))
        << "the library's read of its tracks did not land";
}

} // namespace quorvane::test
