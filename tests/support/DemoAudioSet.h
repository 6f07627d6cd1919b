#pragma once

#include <QString>

namespace quorvane::test {

/// Writes a tiny demo audio folder at `root` in the shape the build makes: two short songs,
/// `jingles` jingles and `sweepers` sweepers of a second each and a bed, the three fixed
/// names among them, as AAC. Returns `root`.
QString makeDemoAudio(const QString& root, int jingles = 4, int sweepers = 4);

/// Writes `seconds` of a stereo tone as AAC (".m4a") or WAV (any other name).
void writeTone(const QString& path, double seconds, double frequency = 440);

} // namespace quorvane::test
