/*
 * Makes test signals as plain float vectors, measures their level, and carries them to and from
 * files and other programs. Generated samples go through writeWav() to become a file, which
 * convertWithFfmpeg() can turn into another format, while speech comes straight from espeak-ng as
 * a WAV. SoundOnly works the other way, cleaning a recorded stream one sample at a time. Failures
 * to write or to run a program come back as false.
 */
#include "support/TestSignals.h"

#include <QFile>
#include <QProcess>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace quorvane::test {

namespace signals {

Samples sine(double frequency, double seconds, int rate, double levelDB)
{
    const size_t n = size_t(std::llround(seconds * rate));
    // Decibels to linear peak: -6 dB gives 10^(-0.3), about 0.501.
    const double amplitude = std::pow(10.0, levelDB / 20.0);
    Samples s(n);
    for (size_t i = 0; i < n; ++i)
        s[i] = float(amplitude * std::sin(2.0 * M_PI * frequency * double(i) / rate));
    return s;
}

Samples silence(double seconds, int rate)
{
    return Samples(size_t(std::llround(seconds * rate)), 0.0f);
}

Samples clicks(double seconds, int rate, const std::vector<long>& frames, float amplitude)
{
    Samples s = silence(seconds, rate);
    // Frames outside the signal are skipped, so a list may run past its end.
    for (long f : frames)
        if (f >= 0 && size_t(f) < s.size())
            s[size_t(f)] = amplitude;
    return s;
}

Samples concat(const Samples& a, const Samples& b)
{
    Samples s(a);
    s.insert(s.end(), b.begin(), b.end());
    return s;
}

double peakDB(const Samples& s, size_t from, size_t to)
{
    to = std::min(to, s.size());
    float peak = 0;
    for (size_t i = from; i < to; ++i)
        peak = std::max(peak, std::fabs(s[i]));
    return peak > 0 ? 20.0 * std::log10(peak) : -std::numeric_limits<double>::infinity();
}

// The mean is taken over the clamped range, and an empty range gives -inf before it could divide
// by zero. A full-scale sine over whole cycles reads about -3 dB here but 0 dB in peakDB().
double rmsDB(const Samples& s, size_t from, size_t to)
{
    to = std::min(to, s.size());
    if (to <= from)
        return -std::numeric_limits<double>::infinity();
    double sum = 0;
    for (size_t i = from; i < to; ++i)
        sum += double(s[i]) * s[i];
    const double rms = std::sqrt(sum / double(to - from));
    return rms > 0 ? 20.0 * std::log10(rms) : -std::numeric_limits<double>::infinity();
}

} // namespace signals

namespace {
void put16(QByteArray& b, quint16 v)
{
    b.append(char(v & 0xff));
    b.append(char(v >> 8));
}
void put32(QByteArray& b, quint32 v)
{
    for (int i = 0; i < 4; ++i)
        b.append(char((v >> (8 * i)) & 0xff));
}
} // namespace

bool writeWav(const QString& path, const std::vector<Samples>& channels, int rate, bool floatSamples)
{
    if (channels.empty())
        return false;
    // The samples are interleaved frame by frame, so every channel must have the same length.
    const size_t frames = channels[0].size();
    for (const Samples& c : channels)
        if (c.size() != frames)
            return false;
    const quint16 count = quint16(channels.size());
    const quint16 bytesPerSample = floatSamples ? 4 : 2;
    const quint32 dataBytes = quint32(frames * count * bytesPerSample);

    QByteArray b;
    b.reserve(int(44 + dataBytes));
    b.append("RIFF");
    // The RIFF size leaves out its own first 8 bytes: 44 header bytes less 8 is 36.
    put32(b, 36 + dataBytes);
    b.append("WAVEfmt ");
    put32(b, 16);
    put16(b, floatSamples ? 3 : 1);
    put16(b, count);
    put32(b, quint32(rate));
    // Bytes per second, then bytes per frame: 16-bit stereo at 48000 Hz gives 192000 and 4.
    put32(b, quint32(rate) * count * bytesPerSample);
    put16(b, count * bytesPerSample);
    put16(b, bytesPerSample * 8);
    b.append("data");
    put32(b, dataBytes);
    for (size_t i = 0; i < frames; ++i) {
        for (const Samples& c : channels) {
            const float v = c[i];
            if (floatSamples) {
                quint32 bits;
                std::memcpy(&bits, &v, 4);
                put32(b, bits);
            } else {
                // Clamping comes first so that loud samples saturate instead of wrapping in 16
                // bits. The scale is symmetric: 1.0 becomes 32767, -1.0 becomes -32767.
                const long q = std::lround(std::clamp(v, -1.0f, 1.0f) * 32767.0f);
                put16(b, quint16(qint16(q)));
            }
        }
    }
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    return f.write(b) == b.size();
}

namespace {
bool espeak(const QStringList& arguments)
{
    QProcess p;
    p.start("espeak-ng", arguments);
    // False both when the program could not be started and when it runs past a minute.
    if (!p.waitForFinished(60000))
        return false;
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}
} // namespace

bool speak(const QString& text, const QString& wavPath)
{
    return espeak({"-w", wavPath, text});
}

bool speakSSML(const QString& ssml, const QString& wavPath)
{
    return espeak({"-m", "-w", wavPath, ssml});
}

bool convertWithFfmpeg(const QString& wavPath, const QString& outPath, const QStringList& extraArgs)
{
    QProcess p;
    QStringList args{"-v", "error", "-y", "-i", wavPath};
    // Placed after the input, the extra arguments apply to the output file.
    args << extraArgs << outPath;
    p.start("ffmpeg", args);
    if (!p.waitForFinished(60000))
        return false;
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// Zeros are only counted until a sounding sample shows how long the run was. After 0.5, two zeros
// and 0.4, all four samples are kept; with three zeros, two are kept and three counted as dropped.
void SoundOnly::push(float sample)
{
    if (std::abs(sample) < 1e-6f) {
        ++m_zeros;
        return;
    }
    if (m_zeros >= 3)
        m_dropped += m_zeros;
    else
        m_kept.insert(m_kept.end(), m_zeros, 0.0f);
    m_zeros = 0;
    m_kept.push_back(sample);
}

} // namespace quorvane::test
