// Pause tightening, in two passes over the file: the first measures the level of every 10 ms
// window and finds the cuts, the second copies the file with the cuts taken out. Only the
// levels and one crossfade's worth of frames are held, whatever the file's length.
#include "carts/AudioTrim.h"

#include "carts/TrimOutput.h"
#include "carts/TrimSource.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cmath>

namespace quorvane {

namespace {

constexpr double kWindowSeconds = 0.01;
constexpr int64_t kFewestWindows = 21;
constexpr double kCrossfadeSeconds = 0.015;
constexpr int64_t kShortestCrossfade = 16;
constexpr int64_t kFewestKeptWindows = 3;

struct Cut {
    int64_t from = 0; // first frame left out
    int64_t to = 0;   // the frame that follows the pause, cross-faded in
};

struct Levels {
    std::vector<float> windows; // RMS of each whole window, all channels together
    int64_t frames = 0;
};

Levels measure(TrimSource& in, int64_t window)
{
    Levels levels;
    const auto channels = size_t(in.channels());
    double sum = 0;
    int64_t filled = 0;
    while (const int64_t n = in.read(TrimSource::kSliceFrames)) {
        for (int64_t f = 0; f < n; ++f) {
            for (size_t c = 0; c < channels; ++c) {
                const double v = in.slice()[c][size_t(f)];
                sum += v * v;
            }
            if (++filled == window) {
                levels.windows.push_back(float(std::sqrt(sum / double(int64_t(channels) * window))));
                sum = 0;
                filled = 0;
            }
        }
        levels.frames += n;
    }
    return levels;
}

float silenceThreshold(std::vector<float> windows, bool strict)
{
    const auto nth = windows.begin() + ptrdiff_t(windows.size() / 10);
    const float loudest = *std::max_element(windows.begin(), windows.end());
    std::nth_element(windows.begin(), nth, windows.end());
    const float p = *nth;
    if (strict)
        return std::min(std::max(2 * p, 0.01f * loudest), 0.0032f);
    return std::max(3.2f * p, 0.02f * loudest);
}

/// The quiet runs longer than `gap` windows that lie inside the recording, each shortened to
/// `keep` windows on either side. A run too short to lose anything after the kept windows
/// gives no cut, since its end would lie before its start.
std::vector<Cut> findCuts(const std::vector<float>& windows, float threshold, int64_t window, int64_t gap,
                          int64_t keep)
{
    std::vector<Cut> cuts;
    const auto count = int64_t(windows.size());
    for (int64_t k = 0; k < count;) {
        if (!(threshold > windows[size_t(k)])) {
            ++k;
            continue;
        }
        int64_t j = k;
        while (j < count && threshold > windows[size_t(j)])
            ++j;
        if (k > 0 && j < count && j - k > gap && j - keep > k + keep)
            cuts.push_back({(k + keep) * window, (j - keep) * window});
        k = j;
    }
    return cuts;
}

/// The cuts the join can make: each needs more than a crossfade of sound before it, and a
/// crossfade of sound after it before the file ends.
std::vector<Cut> joinableCuts(const std::vector<Cut>& cuts, int64_t frames, int64_t crossfade)
{
    std::vector<Cut> joinable;
    int64_t cursor = 0;
    for (const Cut& cut : cuts) {
        if (cut.from - cursor <= crossfade || cut.to + crossfade >= frames)
            continue;
        joinable.push_back(cut);
        cursor = cut.to + crossfade;
    }
    return joinable;
}

/// Copies the source with the cuts taken out: the last `crossfade` frames before each cut are
/// faded linearly into the `crossfade` frames from its end.
void join(TrimSource& in, const std::vector<Cut>& cuts, int64_t crossfade, TrimOutput& out)
{
    const auto channels = size_t(in.channels());
    std::vector<std::vector<float>> tail(channels, std::vector<float>(size_t(crossfade)));
    size_t next = 0;
    int64_t position = 0;
    while (const int64_t n = in.read(TrimSource::kSliceFrames)) {
        auto& slice = in.slice();
        int64_t f = 0;
        while (f < n) {
            const int64_t p = position + f;
            if (next == cuts.size()) {
                out.write(slice, f, n - f);
                f = n;
                continue;
            }
            const Cut& cut = cuts[next];
            const int64_t tailStart = cut.from - crossfade;
            if (p < tailStart) {
                const int64_t take = std::min(n - f, tailStart - p);
                out.write(slice, f, take);
                f += take;
            } else if (p < cut.from) {
                const int64_t take = std::min(n - f, cut.from - p);
                for (size_t c = 0; c < channels; ++c)
                    std::copy_n(slice[c].begin() + f, take, tail[c].begin() + (p - tailStart));
                f += take;
            } else if (p < cut.to) {
                f += std::min(n - f, cut.to - p);
            } else {
                const int64_t take = std::min(n - f, cut.to + crossfade - p);
                for (size_t c = 0; c < channels; ++c) {
                    for (int64_t i = 0; i < take; ++i) {
                        const int64_t l = p - cut.to + i;
                        const float x = float(l) / float(crossfade);
                        float& t = tail[c][size_t(l)];
                        t = (1 - x) * t + x * slice[c][size_t(f + i)];
                    }
                }
                f += take;
                if (p + take == cut.to + crossfade) {
                    out.write(tail, 0, crossfade);
                    ++next;
                }
            }
        }
        position += n;
    }
}

} // namespace

QString AudioTrim::tightenPauses(const QString& source, double maxGap, double keep, bool strict)
{
    int64_t frames = 0;
    std::vector<Cut> cuts;
    int64_t crossfade = 0;
    {
        TrimSource in(source);
        const double sr = in.rate();
        const int64_t window = std::max<int64_t>(1, int64_t(kWindowSeconds * sr));
        const Levels levels = measure(in, window);
        frames = levels.frames;
        if (int64_t(levels.windows.size()) < kFewestWindows)
            return source;
        const float threshold = silenceThreshold(levels.windows, strict);
        const int64_t gap = std::max<int64_t>(1, int64_t(maxGap / kWindowSeconds));
        const int64_t kept = std::max(kFewestKeptWindows, int64_t(keep / kWindowSeconds * 0.5));
        crossfade = std::max(kShortestCrossfade, int64_t(sr * kCrossfadeSeconds));
        cuts = joinableCuts(findCuts(levels.windows, threshold, window, gap, kept), frames, crossfade);
    }
    if (cuts.empty())
        return source;

    TrimSource in(source);
    const QString path =
        TrimOutput::pathFor({}, QFileInfo(source).completeBaseName(), " tight" + TrimOutput::timeSuffix());
    QFile::remove(path);
    TrimOutput out(path, in.rate(), in.channels());
    join(in, cuts, crossfade, out);
    out.finish();
    return out.path();
}

} // namespace quorvane
