#pragma once

#include "voice/StationIDProduction.h"

#include <QString>

#include <stdexcept>
#include <vector>

namespace quorvane {

/// Dresses a voice take as a station ID, offline and in one call: the intro, then the bed
/// (looped or cut to its span) playing alone, dipping under the voice and swelling back, the
/// outro over the bed's end; the mix normalised to -1 dBFS (at most +6 dB), its silent edges
/// trimmed and faded, written as stereo AAC beside the voice (" ID.m4a"). The ID is made at
/// the music's rate (the elements' highest, or 48 kHz without any), the voice resampled to it.
///
/// Failures throw: the voice's read errors (VoiceFX::Failure, FileError), ProduceError for an
/// element that cannot be read, VoiceFX::Failure(renderFailed) for a timeline too large to
/// hold, and the writer's errors.
///
/// Thread contract: a plain blocking call without shared state; run it on a worker thread.
namespace StationIDProducer {

/// An element's file is missing, unreadable or holds nothing in its cue window.
class ProduceError : public std::runtime_error {
public:
    explicit ProduceError(const QString& name);
    const QString& name() const { return m_name; }

private:
    QString m_name;
};

/// Produces the ID for `voice` (whatever `production.enabled` says); returns the written path.
QString produce(const QString& voice, const StationIDProduction& production);
/// The same, written to `out` (which it returns).
QString produce(const QString& voice, const StationIDProduction& production, const QString& out);

/// A stereo signal: left and right of equal length.
struct Stereo {
    std::vector<float> left, right;
    size_t size() const { return left.size(); }
};

/// `bed` repeated (with 20 ms fades at its own edges when it must repeat) or cut to `length`.
Stereo loop(Stereo bed, size_t length, double sampleRate);
/// Cuts the silence (below 0.002) off both ends, keeping 20 ms before and 150 ms after the
/// sound, and fades the new end out over 120 ms.
void trimSilentEdges(std::vector<float>& left, std::vector<float>& right, double sampleRate);

} // namespace StationIDProducer
} // namespace quorvane
