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

/// Decodes the whole file once and measures it against `thresholdDB` (a peak level relative to
/// full scale; a window is loud when its peak is strictly above it). None when the file cannot
/// be read as audio or holds no frames. The same file and threshold always give the same times.
std::optional<Times> detectSilence(const QString& path, double thresholdDB);

/// detectSilence and the file's title, artist and album; none when detectSilence gives none.
std::optional<Result> analyze(const QString& path, double thresholdDB);

} // namespace AudioAnalyzer

} // namespace quorvane
