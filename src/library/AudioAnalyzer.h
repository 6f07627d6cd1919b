#pragma once

#include <QString>

#include <optional>

namespace quorvane {

/// Finds where a file's sound starts and ends (one pass of a 20 ms peak meter over the decoded
/// file) and reads its title, artist and album. No state: every function may run on any
/// thread, several at once; each decodes the whole file on the calling thread.
namespace AudioAnalyzer {

/// The file's length and where playback starts and ends, in seconds.
struct Times {
    double duration = 0;
    double cueIn = 0;
    double cueOut = 0;

    bool operator==(const Times&) const = default;
};

/// The times with the file's tags.
struct Result {
    /// The title tag, or the file name without its extension.
    QString title;
    QString artist;
    QString album;
    double duration = 0;
    double cueIn = 0;
    double cueOut = 0;

    bool operator==(const Result&) const = default;
};

} // namespace AudioAnalyzer

} // namespace quorvane
