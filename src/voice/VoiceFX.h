#pragma once

#include "audio/file/FXError.h"
#include "voice/VoiceFXSettings.h"

#include <QString>

#include <vector>

namespace quorvane {

/// Offline processing of a recorded take with the station's voice sound: the take is read
/// as mono, cleaned by a noise reduction that learns the floor from the take itself, given
/// the chorus, rendered through a VoiceChain in an offline graph (with the delay's and
/// reverb's tail), normalised, faded at its edges and written as mono AAC beside the take
/// (" FX.m4a"). The station-ID production uses the mono reader and the edge fades.
///
/// Failures throw VoiceFX::Failure (unreadable, empty, renderFailed) or the file layer's
/// FileError, each with a text for the operator.
///
/// Thread contract: plain blocking calls with their own graph, chain and processor; run them
/// on a worker thread, never on the main thread.
namespace VoiceFX {

using audio::VoiceFX::Failure;
using audio::VoiceFX::FXError;

using Samples = std::vector<float>;

struct MonoTake {
    Samples samples;
    double sampleRate = 0;
};

/// Processes `take` with `settings`; returns the path of the written " FX.m4a" file.
QString process(const QString& take, const VoiceFXSettings& settings);
/// The same, written to `out` (which it returns).
QString process(const QString& take, const VoiceFXSettings& settings, const QString& out);

/// The take's channels averaged, at `rate` (resampled), or at its own rate when `rate` is 0.
MonoTake readMono(const QString& path, double rate = 0);
/// Closes the quiet stretches (below the take's 10th-percentile level + 8 dB, in 20 ms
/// blocks) to -24 dB × amount, with a 140 ms hold after speech. Nothing for amount ≤ 0.01.
void reduceNoise(Samples& samples, double sampleRate, float amount);
/// `samples` through a VoiceChain set to `settings`, followed by its tail.
Samples render(const Samples& samples, double sampleRate, const VoiceFXSettings& settings);
/// Scales the peak to `ceiling`, by at most `maxGain`; nothing when the peak is ≤ 0.0001.
void normalize(Samples& samples, float ceiling, float maxGain);
/// Linear fades over `seconds` (at most half the length) at both ends.
void fadeEdges(Samples& samples, double sampleRate, double seconds);

} // namespace VoiceFX
} // namespace quorvane
