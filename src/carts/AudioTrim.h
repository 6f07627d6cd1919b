#pragma once

#include <QString>

namespace quorvane {

/// Offline cuts of a recording before it goes on a pad: a time range with short edge fades,
/// shorter pauses inside speech, and dead air taken out. Every operation that writes puts a
/// new CAF file (32-bit float at the source's own rate and channel count) into the
/// recordings folder and returns its path; none changes or deletes its input.
///
/// The files are streamed through in slices, so a long recording is never held whole in
/// memory. Plain blocking calls without state, for a worker thread. Failures throw
/// audio::FileError (a file that cannot be opened, read or written) or
/// audio::VoiceFX::Failure (`empty`: the range holds no audio); what() is the text for the
/// operator.
namespace AudioTrim {

/// The range from `start` to `end` seconds, clamped to the file and at least 0.05 s long,
/// faded in over 10 ms and out over 60 ms, as "Cart - <name> <unix time>.caf".
QString trim(const QString& source, double start, double end, const QString& name);

/// Pauses longer than `maxGap` seconds inside the recording shortened to about `keep`
/// seconds, with a 15 ms crossfade at each join, as "<source name> tight <unix time>.caf".
/// Silence before the first and after the last sound is left alone. `strict` takes only
/// near-digital silence (at most about -50 dBFS) as a pause. Returns `source` itself when
/// no pause was shortened.
QString tightenPauses(const QString& source, double maxGap, double keep, bool strict);

/// Long pauses shortened, then the silent lead-in and lead-out trimmed off, as a "Cart - "
/// file; `source` itself when it was clean already or cannot be analysed. Throws only the
/// errors of the final trim.
QString cleanDeadAir(const QString& source, const QString& name);

/// The file's length in seconds; 0 when it cannot be opened.
double duration(const QString& path);

} // namespace AudioTrim

} // namespace quorvane
