#include "library/AudioAnalyzer.h"

#include "audio/file/Decoder.h"

#include <QFileInfo>

#include <cmath>
#include <vector>

namespace quorvane::AudioAnalyzer {

namespace {

constexpr int64_t kFramesPerRead = 65536;
constexpr double kWindowSeconds = 0.02;
constexpr double kHeadMargin = 0.01;
constexpr double kTailMargin = 0.05;
constexpr double kShortestSpan = 0.5;

/// True when any of the samples is louder than `threshold`. Looks at blocks of 16 so that the
/// compiler can vectorise the test and a loud window stops early.
bool anyAbove(const float* samples, int64_t count, float threshold)
{
    int64_t i = 0;
    for (; i + 16 <= count; i += 16) {
        bool loud = false;
        for (int k = 0; k < 16; ++k)
            loud |= std::fabs(samples[i + k]) > threshold;
        if (loud)
            return true;
    }
    for (; i < count; ++i)
        if (std::fabs(samples[i]) > threshold)
            return true;
    return false;
}

std::optional<Times> measure(audio::Decoder& decoder, double thresholdDB)
{
    const int rate = decoder.rate();
    const int channels = decoder.channels();
    if (rate <= 0 || channels <= 0)
        return std::nullopt;
    const float threshold = float(std::pow(10.0, thresholdDB / 20.0));
    const int64_t window = std::max<int64_t>(1, int64_t(kWindowSeconds * rate));

    std::vector<float> buffer(size_t(kFramesPerRead) * channels);
    std::optional<int64_t> firstLoud;
    int64_t lastLoudEnd = 0;
    int64_t position = 0;
    bool readError = false;
    for (;;) {
        // Each step is one full buffer (short only at the end), and the windows start again at
        // its first frame: the answer depends on that grid, so it must not follow the
        // decoder's packet sizes.
        const int64_t n = decoder.read(buffer.data(), kFramesPerRead);
        if (n < 0)
            readError = true;
        if (n <= 0)
            break;
        for (int64_t s = 0; s < n; s += window) {
            const int64_t e = std::min(n, s + window);
            if (anyAbove(buffer.data() + s * channels, (e - s) * channels, threshold)) {
                if (!firstLoud)
                    firstLoud = position + s;
                lastLoudEnd = position + e;
            }
        }
        position += n;
    }
    // A read error part-way leaves the header's length as the best idea of the file's length.
    const int64_t length = readError ? std::max(position, decoder.estimatedFrames()) : position;
    if (length < 1)
        return std::nullopt;
    const double duration = double(length) / rate;
    if (!firstLoud)
        return Times{duration, 0, duration};
    const double cueIn = std::max(0.0, double(*firstLoud) / rate - kHeadMargin);
    double cueOut = std::min(duration, double(lastLoudEnd) / rate + kTailMargin);
    if (cueOut <= cueIn + kShortestSpan)
        cueOut = cueIn + kShortestSpan;
    return Times{duration, cueIn, cueOut};
}

std::unique_ptr<audio::Decoder> openLocal(const QString& path)
{
    // Only files on this machine: the decoder itself refuses other protocols, and a relative
    // or empty name is not a library location.
    if (path.isEmpty() || !QFileInfo(path).isAbsolute())
        return nullptr;
    auto decoder = audio::Decoder::open(path.toStdString());
    // A file the station could not play at its output's rate is no library file.
    if (decoder && !audio::Decoder::isConvertibleRate(decoder->fileRate()))
        return nullptr;
    return decoder;
}

} // namespace

std::optional<Times> detectSilence(const QString& path, double thresholdDB)
{
    const auto decoder = openLocal(path);
    if (!decoder)
        return std::nullopt;
    return measure(*decoder, thresholdDB);
}

std::optional<Result> analyze(const QString& path, double thresholdDB)
{
    const auto decoder = openLocal(path);
    if (!decoder)
        return std::nullopt;
    const auto times = measure(*decoder, thresholdDB);
    if (!times)
        return std::nullopt;
    Result result;
    result.title = QString::fromStdString(decoder->tag("title"));
    if (result.title.isEmpty())
        result.title = QFileInfo(path).completeBaseName();
    result.artist = QString::fromStdString(decoder->tag("artist"));
    result.album = QString::fromStdString(decoder->tag("album"));
    result.duration = times->duration;
    result.cueIn = times->cueIn;
    result.cueOut = times->cueOut;
    return result;
}

} // namespace quorvane::AudioAnalyzer
