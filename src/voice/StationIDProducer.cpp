#include "voice/StationIDProducer.h"

#include "audio/file/AudioFiles.h"
#include "audio/file/Decoder.h"
#include "voice/TakeFiles.h"
#include "voice/VoiceFX.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>

namespace quorvane {

using VoiceFX::Failure;
using VoiceFX::FXError;

namespace {

// No timeline longer than this many samples is laid out (the reader's own limit).
constexpr double kMaxSamples = double(std::numeric_limits<uint32_t>::max());
// The station's own rate, for a production without music elements to take it from.
constexpr double kStationRate = 48000;

// The rate an ID is made at: its music's, the highest of the elements' rates, so that a
// voice recorded at a low rate (speech synthesis gives 22,050 Hz) is resampled up to the
// bed and stings rather than taking their top end away. An element that does not open is
// left to the loading, which names it in order.
double productionRate(const StationIDProduction& p)
{
    double rate = 0;
    for (const std::optional<ProductionElement>* element : {&p.intro, &p.bed, &p.outro})
        if (*element)
            if (const auto decoder = audio::Decoder::open((*element)->path.toStdString()))
                rate = std::max(rate, double(decoder->rate()));
    return rate > 0 ? rate : kStationRate;
}

// The whole samples in `seconds`; a negative time counts as 0, one that cannot be held
// fails the production.
int64_t samplesIn(double seconds, double rate)
{
    const double n = std::trunc(seconds * rate);
    if (std::isnan(n) || n > kMaxSamples)
        throw Failure(FXError::renderFailed);
    return n > 0 ? int64_t(n) : 0;
}

// An element read at `rate`, at most `maxSeconds` of it (0: all). Any failure is the
// element's: the operator is told which file to look for.
StationIDProducer::Stereo load(const ProductionElement& element, double rate, double maxSeconds = 0)
{
    double end = element.cueOut;
    if (maxSeconds > 0) {
        const double limit = std::max(element.cueIn, 0.0) + maxSeconds;
        if (end <= 0 || end > limit)
            end = limit;
    }
    audio::ChannelSamples channels;
    try {
        channels = audio::AudioFiles::read(element.path.toStdString(), element.cueIn, end, rate);
    } catch (...) {
        throw StationIDProducer::ProduceError(element.name);
    }
    if (channels.empty())
        throw StationIDProducer::ProduceError(element.name);
    StationIDProducer::Stereo s;
    s.left = std::move(channels[0]);
    s.right = channels.size() > 1 ? std::move(channels[1]) : s.left;
    return s;
}

void addAt(std::vector<float>& out, const std::vector<float>& in, int64_t at)
{
    const size_t from = size_t(at);
    for (size_t i = 0; i < in.size() && from + i < out.size(); ++i)
        out[from + i] += in[i];
}

// The bed's gain over its span: alone, down under the voice (held 0.25 s past its last
// active block), up again after, with its fades in and out.
std::vector<float> bedGain(const std::vector<float>& voice, const StationIDProduction& p, int64_t span,
                           int64_t lead, double r)
{
    const int64_t V = int64_t(voice.size());
    const int64_t block = std::max<int64_t>(1, samplesIn(0.01, r));
    std::vector<bool> active(size_t((V + block - 1) / block));
    for (size_t k = 0; k < active.size(); ++k) {
        const int64_t from = int64_t(k) * block, to = std::min(V, from + block);
        double sum = 0;
        for (int64_t i = from; i < to; ++i)
            sum += double(voice[size_t(i)]) * voice[size_t(i)];
        active[k] = std::sqrt(sum / double(to - from)) > 0.0056;
    }
    const float under = float(std::pow(10.0, double(p.bedUnderVoiceDB) / 20));
    const float alone = float(std::pow(10.0, double(p.bedAloneDB) / 20));
    const int64_t H = int64_t(0.25 * r);
    const float down = std::exp(-1.0f / (0.08f * float(r)));
    const float up = std::exp(-1.0f / (0.45f * float(r)));

    const int64_t fadeIn = std::min(samplesIn(0.4, r), span / 2);
    const int64_t fadeOut =
        std::min(std::max(samplesIn(0.3, r), samplesIn(std::min(p.bedTail, 1.5), r)), span / 2);

    std::vector<float> gain(static_cast<size_t>(span));
    float g = alone;
    int64_t h = 0;
    for (int64_t i = 0; i < span; ++i) {
        const int64_t d = i - lead;
        bool speaking;
        if (d >= 0 && d < V) {
            if (active[size_t(d / block)])
                h = H;
            else if (h > 0)
                --h;
            speaking = true;
        } else {
            if (h > 0)
                --h;
            speaking = h > 0;
        }
        const float target = speaking ? under : alone;
        const float c = g > target ? down : up;
        g = g + (target - g) * (1 - c);
        float v = g;
        if (i < fadeIn)
            v *= float(i) / float(fadeIn);
        if (i >= span - fadeOut)
            v *= float(span - i) / float(fadeOut);
        gain[size_t(i)] = v;
    }
    return gain;
}

} // namespace

StationIDProducer::ProduceError::ProduceError(const QString& name)
    : std::runtime_error(("Couldn't read “" + name + "” — the file may have moved.").toStdString()),
      m_name(name)
{}

StationIDProducer::Stereo StationIDProducer::loop(Stereo bed, size_t n, double r)
{
    const size_t L = bed.size();
    Stereo out;
    out.left.assign(n, 0.0f);
    out.right.assign(n, 0.0f);
    if (L == 0)
        return out;
    if (L < n) {
        const size_t f = std::min(size_t(samplesIn(0.02, r)), L / 4);
        for (size_t j = 0; j < f; ++j) {
            const float g = float(j) / float(f);
            bed.left[j] *= g;
            bed.right[j] *= g;
            bed.left[L - 1 - j] *= g;
            bed.right[L - 1 - j] *= g;
        }
    }
    for (size_t i = 0; i < n; ++i) {
        out.left[i] = bed.left[i % L];
        out.right[i] = bed.right[i % L];
    }
    return out;
}

void StationIDProducer::trimSilentEdges(std::vector<float>& left, std::vector<float>& right, double r)
{
    const size_t N = std::min(left.size(), right.size());
    if (N == 0)
        return;
    auto loud = [&](size_t i) { return std::fabs(left[i]) >= 0.002f || std::fabs(right[i]) >= 0.002f; };
    size_t first = 0;
    while (first < N && !loud(first))
        ++first;
    size_t last = N;
    while (last > 0 && !loud(last - 1))
        --last;
    if (first >= N || first >= last - 1)
        return; // all silent, or a single loud sample
    --last;
    const size_t start = first > size_t(samplesIn(0.02, r)) ? first - size_t(samplesIn(0.02, r)) : 0;
    const size_t after = last + size_t(samplesIn(0.15, r));
    const size_t end = std::min(after, N);
    if (start == 0 && after >= N)
        return;
    left = std::vector<float>(left.begin() + long(start), left.begin() + long(end));
    right = std::vector<float>(right.begin() + long(start), right.begin() + long(end));
    const size_t length = left.size();
    const size_t k = std::min(size_t(samplesIn(0.12, r)), length / 2);
    for (size_t m = 0; m < k; ++m) {
        const float g = float(m) / float(k);
        left[length - 1 - m] *= g;
        right[length - 1 - m] *= g;
    }
}

QString StationIDProducer::produce(const QString& voicePath, const StationIDProduction& p)
{
    return produce(voicePath, p, TakeFiles::sibling(voicePath, QStringLiteral(" ID.m4a")));
}

QString StationIDProducer::produce(const QString& voicePath, const StationIDProduction& p, const QString& out)
{
    const VoiceFX::MonoTake voice = VoiceFX::readMono(voicePath, productionRate(p));
    const double r = voice.sampleRate;
    const int64_t V = int64_t(voice.samples.size());
    const int64_t lead = p.bed ? samplesIn(p.bedLeadIn, r) : 0;
    const int64_t tail = samplesIn(p.bedTail, r);
    const double span = double(lead) + double(V) + double(tail);
    if (span > kMaxSamples)
        throw Failure(FXError::renderFailed);

    try {
        const Stereo intro = p.intro ? load(*p.intro, r) : Stereo{};
        // Only as much of the bed as its span can use is read (with a little over, so the
        // resampler sees past the cut): a long bed under a short voice stays small.
        const Stereo bed = p.bed ? load(*p.bed, r, span / r + 0.5) : Stereo{};
        const Stereo outro = p.outro ? load(*p.outro, r) : Stereo{};
        const int64_t I = int64_t(intro.size()), O = int64_t(outro.size());

        const int64_t bedStart = p.intro ? std::max<int64_t>(0, I - samplesIn(p.introOverlap, r)) : 0;
        const int64_t voiceStart = bedStart + lead;
        const int64_t voiceEnd = voiceStart + V;
        const int64_t bedEnd = voiceEnd + tail;
        const int64_t outroStart =
            p.bed ? std::max(voiceEnd, bedEnd - samplesIn(p.outroOverlap, r)) : voiceEnd + samplesIn(0.15, r);
        int64_t total = std::max(I, voiceEnd);
        if (p.bed)
            total = std::max(total, bedEnd);
        if (p.outro)
            total = std::max(total, outroStart + O);
        if (double(total) > kMaxSamples)
            throw Failure(FXError::renderFailed);

        std::vector<float> left(size_t(total), 0.0f), right(size_t(total), 0.0f);
        addAt(left, intro.left, 0);
        addAt(right, intro.right, 0);
        if (p.bed && bed.size() > 0) {
            const int64_t bedSpan = bedEnd - bedStart;
            Stereo looped = loop(bed, size_t(bedSpan), r);
            const std::vector<float> gain = bedGain(voice.samples, p, bedSpan, lead, r);
            for (size_t i = 0; i < gain.size(); ++i) {
                looped.left[i] *= gain[i];
                looped.right[i] *= gain[i];
            }
            addAt(left, looped.left, bedStart);
            addAt(right, looped.right, bedStart);
        }
        addAt(left, voice.samples, voiceStart);
        addAt(right, voice.samples, voiceStart);
        if (p.outro) {
            addAt(left, outro.left, outroStart);
            addAt(right, outro.right, outroStart);
        }

        float peak = 0;
        for (size_t i = 0; i < left.size(); ++i)
            peak = std::max({peak, std::fabs(left[i]), std::fabs(right[i])});
        if (peak > 0.0001f && total > 0) {
            const float gain = std::min(0.89f / peak, 2.0f);
            for (size_t i = 0; i < left.size(); ++i) {
                left[i] *= gain;
                right[i] *= gain;
            }
        }
        trimSilentEdges(left, right, r);
        VoiceFX::fadeEdges(left, r, 0.005);
        VoiceFX::fadeEdges(right, r, 0.005);

        TakeFiles::writeAACReplacing({std::move(left), std::move(right)}, r, out);
        return out;
    } catch (const std::bad_alloc&) {
        throw Failure(FXError::renderFailed);
    }
}

} // namespace quorvane
