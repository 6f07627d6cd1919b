#pragma once

#include "audio/file/FXError.h"

#include <string>
#include <vector>

namespace quorvane::audio {

/// One list of samples per channel, all of one length.
using ChannelSamples = std::vector<std::vector<float>>;

/// The offline processors' whole-file operations: read a time window of any audio file the
/// station plays as per-channel sample lists at a wanted rate, and write such lists as AAC in
/// MPEG-4 or as float PCM in CAF. No state; plain blocking calls for a worker thread.
///
/// Failures throw VoiceFX::Failure for the named conditions (nothing to read or write, no
/// conversion to the wanted rate, a conversion that fails) and FileError when the file itself
/// cannot be opened, read or written.
namespace AudioFiles {

/// The frames from `start` seconds (below 0: the beginning) to `end` seconds (0 or less, or
/// past the end: the end of the file), converted to `rate` Hz unless the file's own rate is
/// within 0.5 Hz of it. The length is what decodes, not what the file's header claims.
ChannelSamples read(const std::string& path, double start, double end, double rate);

/// Writes AAC-LC in MPEG-4 at 128000 bit/s for one channel and 192000 bit/s for more. Lists of
/// unequal length, or none, or an empty first list, are refused as `empty` and write nothing.
void writeAAC(const ChannelSamples& channels, double sampleRate, const std::string& path);

/// Writes 32-bit float PCM in a CAF file, refusing the same lists as writeAAC.
void writeCAF(const ChannelSamples& channels, double sampleRate, const std::string& path);

} // namespace AudioFiles
} // namespace quorvane::audio
