#pragma once

#include <QString>
#include <QStringList>

#include <vector>

namespace quorvane::test {

/// One channel of samples.
using Samples = std::vector<float>;

/// Signals made in code for the tests: what they contain is known exactly.
namespace signals {
/// A sine of `frequency` Hz at a peak level of `levelDB` dBFS.
Samples sine(double frequency, double seconds, int rate, double levelDB = -6.0);
/// Digital silence.
Samples silence(double seconds, int rate);
/// Silence with single full-scale samples at the given frames.
Samples clicks(double seconds, int rate, const std::vector<long>& frames, float amplitude = 1.0f);
/// `a` followed by `b`.
Samples concat(const Samples& a, const Samples& b);
/// Peak of `s` in dBFS (-inf for silence).
double peakDB(const Samples& s, size_t from = 0, size_t to = size_t(-1));
/// RMS of `s` in dBFS.
double rmsDB(const Samples& s, size_t from = 0, size_t to = size_t(-1));
} // namespace signals

/// What a sink's monitor heard of a stream, with the stream's dropouts left out: runs of
/// three or more samples at exactly zero, where the sink ran dry because a loaded machine
/// kept the stream's writer waiting for a few milliseconds. Those are neither tone nor time,
/// and a tone never has three zero samples in a row, so what is kept is what was played.
class SoundOnly {
public:
    void push(float sample);
    /// The samples kept so far (a trailing run of zeros is held back until sound follows).
    const Samples& kept() const { return m_kept; }
    /// Samples left out as dropouts.
    size_t dropped() const { return m_dropped; }

private:
    Samples m_kept;
    size_t m_zeros = 0;
    size_t m_dropped = 0;
};

/// Writes a WAV file (16-bit PCM, or 32-bit float with `floatSamples`) of one list per
/// channel; returns false when the file cannot be written.
bool writeWav(const QString& path, const std::vector<Samples>& channels, int rate, bool floatSamples = false);

/// Writes `text` spoken by espeak-ng (mono, the speaker's own rate) as a WAV file; returns
/// false when espeak-ng fails.
bool speak(const QString& text, const QString& wavPath);
/// The same for SSML markup, so a test can place pauses (<break time="2s"/>) in the speech.
bool speakSSML(const QString& ssml, const QString& wavPath);

/// Converts `wavPath` with the ffmpeg command line (for example to FLAC, MP3 or M4A, chosen
/// by the extension of `outPath`); returns false when ffmpeg fails.
bool convertWithFfmpeg(const QString& wavPath, const QString& outPath, const QStringList& extraArgs = {});

} // namespace quorvane::test
