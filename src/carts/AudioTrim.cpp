#include "carts/AudioTrim.h"

#include "audio/file/FXError.h"
#include "carts/TrimOutput.h"
#include "carts/TrimSource.h"
#include "library/AudioAnalyzer.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace quorvane {

namespace {

constexpr double kShortestRange = 0.05;
constexpr double kFadeInSeconds = 0.01;
constexpr double kFadeOutSeconds = 0.06;
// Dead air: strict pauses above 1.2 s go down to 0.6 s, then the ends are trimmed at -50 dB
// with a little air kept before the first and after the last sound.
constexpr double kCleanMaxGap = 1.2;
constexpr double kCleanKeep = 0.6;
constexpr double kCleanThresholdDB = -50;
constexpr double kCleanLeadIn = 0.08;
constexpr double kCleanLeadOut = 0.25;
constexpr double kAlreadyClean = 0.05;

/// Linear ramps from silence over the first `in` and the last `out` of `frames` frames held
/// at `offset` in `channels`.
void applyFades(std::vector<std::vector<float>>& channels, int64_t offset, int64_t frames, int64_t in,
                int64_t out)
{
    for (auto& list : channels) {
        float* f = list.data() + offset;
        for (int64_t j = 0; j < in; ++j)
            f[j] *= float(j) / float(in);
        for (int64_t j = 0; j < out; ++j)
            f[frames - 1 - j] *= float(j) / float(out);
    }
}

} // namespace

QString AudioTrim::trim(const QString& source, double start, double end, const QString& name)
{
    TrimSource in(source);
    const double sr = in.rate();
    const int64_t known = in.knownFrames();
    const double total = known > 0 ? double(known) / sr : std::numeric_limits<double>::infinity();
    double s = std::min(start, total);
    if (!(s >= 0))
        s = 0;
    const double e = std::max(s + kShortestRange, std::min(end, total));
    const int64_t first = int64_t(s * sr);
    const double wanted = std::max((e - s) * sr, 1.0);
    int64_t remaining = wanted < 9e18 ? int64_t(wanted) : std::numeric_limits<int64_t>::max();

    // The fades need the length read, which is known only at the end: frames are held back
    // until the head is safely longer than both fades, and the last fade-out's worth is
    // always held back until the file or the range ends.
    const int64_t fadeIn = int64_t(kFadeInSeconds * sr);
    const int64_t fadeOut = int64_t(kFadeOutSeconds * sr);
    std::vector<std::vector<float>> held(size_t(in.channels()));
    int64_t heldFrames = 0;
    int64_t read = 0;
    bool headFaded = false;
    std::unique_ptr<TrimOutput> out;
    const QString path =
        TrimOutput::pathFor("Cart - ", name, TrimOutput::timeSuffix(), QStringLiteral("Voice"));

    if (in.seek(first)) {
        while (remaining > 0) {
            const int64_t n = in.read(remaining);
            if (n == 0)
                break;
            remaining -= n;
            read += n;
            for (size_t c = 0; c < held.size(); ++c)
                held[c].insert(held[c].end(), in.slice()[c].begin(), in.slice()[c].begin() + n);
            heldFrames += n;
            if (!headFaded && read >= 2 * fadeOut) {
                applyFades(held, 0, heldFrames, fadeIn, 0);
                headFaded = true;
            }
            if (headFaded && heldFrames > fadeOut) {
                if (!out)
                    out = std::make_unique<TrimOutput>(path, in.rate(), in.channels());
                const int64_t ready = heldFrames - fadeOut;
                out->write(held, 0, ready);
                for (auto& list : held)
                    list.erase(list.begin(), list.begin() + ready);
                heldFrames = fadeOut;
            }
        }
    }
    // A start at or past the end reads nothing: that is no recording, not an empty file.
    if (read == 0)
        throw audio::VoiceFX::Failure(audio::VoiceFX::FXError::empty);
    if (headFaded)
        applyFades(held, 0, heldFrames, 0, fadeOut);
    else
        applyFades(held, 0, heldFrames, std::min(read / 2, fadeIn), std::min(read / 2, fadeOut));
    if (!out)
        out = std::make_unique<TrimOutput>(path, in.rate(), in.channels());
    out->write(held, 0, heldFrames);
    out->finish();
    return out->path();
}

QString AudioTrim::cleanDeadAir(const QString& source, const QString& name)
{
    QString src = source;
    try {
        src = tightenPauses(source, kCleanMaxGap, kCleanKeep, true);
    } catch (const std::exception&) {
        src = source;
    }
    const auto times = AudioAnalyzer::detectSilence(src, kCleanThresholdDB);
    if (!times)
        return src;
    const double d = duration(src);
    const double s = std::max(times->cueIn - kCleanLeadIn, 0.0);
    const double e = std::min((times->cueOut > 0 ? times->cueOut : d) + kCleanLeadOut, d);
    if (src == source && s < kAlreadyClean && d - e < kAlreadyClean)
        return source;
    return trim(src, s, e, name);
}

double AudioTrim::duration(const QString& path)
{
    try {
        TrimSource in(path);
        int64_t frames = in.knownFrames();
        if (frames <= 0) {
            // No length in the header: count what decodes.
            frames = 0;
            while (const int64_t n = in.read(TrimSource::kSliceFrames))
                frames += n;
        }
        return double(frames) / in.rate();
    } catch (const std::exception&) {
        return 0;
    }
}

} // namespace quorvane
