/*
 * Turns a mixed piece into a finished one: adds room, measures peak and RMS level, sets the level
 * and fades the end. There are two ways to set the level: peakTo() applies one gain to the whole
 * piece, while loudness() drives the piece into a limiter repeatedly until its RMS lands. Both
 * measuring functions report digital silence as -1000 dB, which loudness() relies on to leave it
 * alone.
 */
#include "Mastering.h"

#include <algorithm>

namespace quorvane::demo::mastering {

Stereo reverb(const Stereo& send, audio::ReverbFactoryPreset room, double decaySeconds)
{
    constexpr int kBlock = 4096;
    audio::Reverb unit;
    unit.prepare(kRate, 2, kBlock);
    audio::Reverb::Parameters p = audio::Reverb::factoryPreset(room);
    p.dryWetMix = 100;
    p.decayTimeAt0Hz = float(decaySeconds);
    p.decayTimeAtNyquist = float(decaySeconds * 0.4);
    unit.setParameters(p);
    // The unit works in place on this copy, so the result is as long as the send, and decay beyond
    // that length is lost.
    Stereo out = send;
    for (int64_t at = 0; at < out.frames(); at += kBlock) {
        float* channels[2] = {out.left.data() + at, out.right.data() + at};
        // No block may exceed the size given to prepare(); the last one is cut to the frames left.
        unit.process(channels, 2, int(std::min<int64_t>(kBlock, out.frames() - at)));
    }
    return out;
}

double peakDB(const Stereo& piece)
{
    float peak = 0;
    for (const Mono* channel : {&piece.left, &piece.right})
        for (const float s : *channel)
            peak = std::max(peak, std::fabs(s));
    return peak > 0 ? 20 * std::log10(double(peak)) : -1000;
}

double rmsDB(const Stereo& piece, int64_t from, int64_t to)
{
    if (to < 0)
        to = piece.frames();
    double sum = 0;
    for (const Mono* channel : {&piece.left, &piece.right})
        for (int64_t i = from; i < to; ++i)
            sum += double((*channel)[size_t(i)]) * double((*channel)[size_t(i)]);
    // An empty range divides by 1 instead of 0 and ends as -1000.
    const double mean = sum / double(std::max<int64_t>(1, 2 * (to - from)));
    return mean > 0 ? 10 * std::log10(mean) : -1000;
}

void peakTo(Stereo& piece, double peak)
{
    const float gain = dbGain(peak - peakDB(piece));
    for (Mono* channel : {&piece.left, &piece.right})
        for (float& s : *channel)
            s *= gain;
}

namespace {

/// Applies `drive` and then the gain that keeps every sample at or below `ceiling`: the gain
/// falls linearly over the look-ahead before a peak and recovers with a 80 ms release.
Stereo limited(const Stereo& piece, float drive, float ceiling)
{
    const int64_t n = piece.frames();
    std::vector<float> gain(static_cast<size_t>(n));
    for (int64_t i = 0; i < n; ++i) {
        // One gain from the louder channel serves both, so limiting does not shift the stereo
        // image.
        const float level =
            drive * std::max(std::fabs(piece.left[size_t(i)]), std::fabs(piece.right[size_t(i)]));
        gain[size_t(i)] = level > ceiling ? ceiling / level : 1.0f;
    }
    const float attack = 1.0f / float(framesOf(0.003));
    // Running backwards lets a peak pull down the frames before it: a drop to 0.5 begins 1.5 ms
    // ahead.
    for (int64_t i = n - 2; i >= 0; --i)
        gain[size_t(i)] = std::min(gain[size_t(i)], gain[size_t(i + 1)] + attack);
    const float release = float(1 - std::exp(-1.0 / (0.08 * kRate)));
    // Like the pass above, this only lowers gains, so the ceiling still holds.
    for (int64_t i = 1; i < n; ++i)
        gain[size_t(i)] =
            std::min(gain[size_t(i)], gain[size_t(i - 1)] + (1 - gain[size_t(i - 1)]) * release);
    Stereo out(n);
    for (int64_t i = 0; i < n; ++i) {
        out.left[size_t(i)] = piece.left[size_t(i)] * drive * gain[size_t(i)];
        out.right[size_t(i)] = piece.right[size_t(i)] * drive * gain[size_t(i)];
    }
    return out;
}

} // namespace

void loudness(Stereo& piece, double rms, double ceilingDB)
{
    const double start = rmsDB(piece);
    if (start <= -1000)
        return;
    double driveDB = rms - start;
    Stereo out;
    for (int pass = 0; pass < 6; ++pass) {
        // Each pass limits the original piece afresh, so limiting never stacks. If a 4 dB drive
        // lands 0.5 dB short, the next pass drives by 4.5 dB.
        out = limited(piece, dbGain(driveDB), dbGain(ceilingDB));
        const double miss = rms - rmsDB(out);
        if (std::fabs(miss) < 0.05)
            break;
        driveDB += miss;
    }
    piece = std::move(out);
}

void fadeOut(Stereo& piece, int64_t end, double seconds)
{
    const int64_t length = framesOf(seconds);
    for (int64_t i = std::max<int64_t>(0, end - length); i < piece.frames(); ++i) {
        // Halfway through the fade x is 0.5 and the gain 0.125, about -18 dB.
        const double x = i >= end ? 0.0 : double(end - i) / double(length);
        const float g = float(x * x * x);
        piece.left[size_t(i)] *= g;
        piece.right[size_t(i)] *= g;
    }
}

} // namespace quorvane::demo::mastering
