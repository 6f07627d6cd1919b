#pragma once

#include "audio/file/AudioFiles.h"

#include <QString>

namespace quorvane {

/// Where the results of a take go and how they get there: beside the take, under its name
/// with an ending (" FX.m4a", " ID.m4a"), written whole under a temporary name in the same
/// folder and renamed over the old result only once complete, so a failed write never
/// leaves a half file where a cache or a screen may still look. An existing result is
/// replaced only inside the application's folder; elsewhere the write is refused and the
/// file stays as it was.
///
/// Thread contract: plain blocking calls for a worker thread.
namespace TakeFiles {

/// `take`'s folder + its name without the extension + `ending`.
QString sibling(const QString& take, const QString& ending);

/// Writes `channels` as AAC to `path` as described above. Throws what the writer throws, or
/// FileError when an existing file outside the application's folder would be replaced.
void writeAACReplacing(const audio::ChannelSamples& channels, double sampleRate, const QString& path);

/// True when `path` lies inside the application's folder (links resolved).
bool insideAppFolder(const QString& path);

} // namespace TakeFiles
} // namespace quorvane
