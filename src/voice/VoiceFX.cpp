/*
 * Runs a recorded take through the voice sound without a live device. process() reads the file to
 * mono, reduces noise and adds chorus in place, then swaps the samples for the longer result of
 * render(), which pulls them through a VoiceChain in its own graph. Levelling and edge fades come
 * last and also apply when the effects are disabled. The helpers share no state: everything passes
 * through the sample vector and its rate.
 */
#include "voice/VoiceFX.h"

#include "audio/device/OfflineOutput.h"
#include "audio/dsp/VoiceDSP.h"
#include "audio/file/AudioFiles.h"
#include "audio/file/Decoder.h"
#include "audio/graph/EffectNode.h"
#include "audio/graph/FrameSource.h"
#include "audio/graph/Graph.h"
#include "audio/graph/PlayerNode.h"
#include "voice/TakeFiles.h"
#include "voice/VoiceChain.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>

namespace quorvane {

namespace {

constexpr int64_t kRenderChunk = 4096;
constexpr int kGraphBlock = 512;

// The take as the player reads it: the mono samples on both channels, read in place.
class MonoFrames final : public audio::FrameSource {
public:
    explicit MonoFrames(const VoiceFX::Samples& samples) : m_samples(samples) {}
    int channels() const override { return 2; }
    bool seekToFrame(int64_t frame) override
    {
        // A seek to exactly the end is accepted; the next read then returns 0 frames.
        if (frame < 0 || frame > int64_t(m_samples.size()))
            return false;
        m_pos = frame;
        return true;
    }
    int64_t read(float* interleaved, int64_t frames) override
    {
        // With 100 samples left and 512 frames asked for, 100 are delivered. The lower bound of 0
        // below stops the position from moving backwards.
        const int64_t n = std::min(frames, int64_t(m_samples.size()) - m_pos);
        for (int64_t i = 0; i < n; ++i)
            interleaved[2 * i] = interleaved[2 * i + 1] = m_samples[size_t(m_pos + i)];
        m_pos += std::max<int64_t>(n, 0);
        return std::max<int64_t>(n, 0);
    }
    int64_t estimatedFrames() const override { return int64_t(m_samples.size()); }

private:
    // A reference, not a copy: the samples must outlive the player and keep their size while it
    // reads them.
    const VoiceFX::Samples& m_samples;
    int64_t m_pos = 0;
};

} // namespace

QString VoiceFX::process(const QString& take, const VoiceFXSettings& s)
{
    return process(take, s, TakeFiles::sibling(take, QStringLiteral(" FX.m4a")));
}

QString VoiceFX::process(const QString& take, const VoiceFXSettings& s, const QString& out)
{
    MonoTake mono = readMono(take);
    Samples& x = mono.samples;
    const double r = mono.sampleRate;
    if (s.enabled) {
        reduceNoise(x, r, s.noiseReduction);
        if (s.chorusOn) {
            // Only the chorus of the live processor: unity gain and no gate.
            audio::VoiceDSP chorus;
            chorus.setGainLinear(1);
            chorus.setGateAmount(0);
            chorus.setChorusOn(true);
            chorus.setChorusMix(std::isnan(s.chorusMix) ? 0.0f : std::clamp(s.chorusMix, 0.0f, 1.0f));
            // One processor takes the whole take in order, so the chunks form one continuous
            // signal. 10000 samples go through as 4096, 4096 and 1808.
            for (size_t at = 0; at < x.size(); at += size_t(kRenderChunk))
                chorus.process(x.data() + at, int(std::min<size_t>(size_t(kRenderChunk), x.size() - at)), r);
        }
        x = render(x, r, s);
    }
    // Measured after the render, so the peak includes the effects and their tail. The fades follow
    // because they can only lower a sample, never lift it above the ceiling.
    if (s.normalize)
        normalize(x, 0.89f, 8);
    fadeEdges(x, r, 0.01);
    TakeFiles::writeAACReplacing({x}, r, out);
    return out;
}

VoiceFX::MonoTake VoiceFX::readMono(const QString& path, double wanted)
{
    const std::string file = path.toStdString();
    double rate = wanted;
    {
        // Opened to prove the file decodes and to learn its rate; the inner scope releases the
        // decoder before the file is read again below.
        auto decoder = audio::Decoder::open(file);
        if (!decoder)
            throw Failure(FXError::unreadable);
        if (rate <= 0)
            rate = decoder->rate();
    }
    const audio::ChannelSamples channels = audio::AudioFiles::read(file, 0, 0, rate);
    if (channels.empty() || channels[0].empty())
        throw Failure(FXError::empty);
    MonoTake take;
    take.sampleRate = rate;
    if (channels.size() == 1) {
        take.samples = channels[0];
        return take;
    }
    // Sums, then scales: 0.5 and 0.1 average to 0.3. The first channel sets the length, and the
    // others are indexed up to it.
    take.samples.assign(channels[0].size(), 0.0f);
    const float scale = 1.0f / float(channels.size());
    for (const auto& channel : channels)
        for (size_t i = 0; i < take.samples.size(); ++i)
            take.samples[i] += channel[i];
    for (float& v : take.samples)
        v *= scale;
    return take;
}

void VoiceFX::reduceNoise(Samples& x, double r, float amount)
{
    float a = std::min(amount, 1.0f);
    if (std::isnan(a) || a <= 0.01f || x.empty())
        return;
    // At 48000 Hz a block is 960 samples; the minimum of 1 keeps the division below valid at very
    // low rates. The block count rounds up, so the last block may be shorter.
    const size_t block = std::max<size_t>(1, size_t(0.02 * r));
    const size_t count = (x.size() + block - 1) / block;
    std::vector<float> levels(count);
    for (size_t k = 0; k < count; ++k) {
        const size_t from = k * block, to = std::min(x.size(), from + block);
        double sum = 0;
        for (size_t i = from; i < to; ++i)
            sum += double(x[i]) * x[i];
        const double rms = std::sqrt(sum / double(to - from));
        // The 1e-9 bound puts digital silence at -180 dB instead of minus infinity.
        levels[k] = float(20 * std::log10(std::max(rms, 1e-9)));
    }
    // nth_element reorders its input, so it works on a copy; the gain pass needs the levels in
    // time order. For 500 blocks it picks index 50, and a floor of -60 dB gives a threshold of
    // -52.
    std::vector<float> sorted = levels;
    const size_t floorIndex = std::min(count / 10, count - 1);
    std::nth_element(sorted.begin(), sorted.begin() + long(floorIndex), sorted.end());
    const float threshold = sorted[floorIndex] + 8;

    // Amount 0.7 means -16.8 dB, a gain of about 0.145. The next two are per-sample smoothing
    // factors with time constants of 4 ms for opening and 120 ms for closing.
    const float closed = float(std::pow(10.0, -24.0 * a / 20));
    const float opening = float(std::exp(-1 / (0.004 * r)));
    const float closing = float(std::exp(-1 / (0.12 * r)));
    int hold = 0;
    float gain = 1;
    for (size_t k = 0; k < count; ++k) {
        float target;
        if (levels[k] > threshold) {
            hold = 8;
            target = 1;
        } else {
            // After a loud block sets hold to 8, seven quiet blocks still pass at full gain as it
            // falls from 8 to 2; the eighth closes.
            target = hold > 1 ? 1.0f : closed;
            hold = std::max(0, hold - 1);
        }
        const size_t from = k * block, to = std::min(x.size(), from + block);
        for (size_t i = from; i < to; ++i) {
            const float c = gain < target ? opening : closing;
            // The gain carries over from block to block and glides towards its target, so block
            // edges cause no jumps.
            gain += (target - gain) * (1 - c);
            x[i] *= gain;
        }
    }
}

VoiceFX::Samples VoiceFX::render(const Samples& x, double r, const VoiceFXSettings& s)
{
    const int64_t n = int64_t(x.size());
    // Written as a negated comparison so that a NaN rate fails too.
    if (n < 1 || !(r >= 1))
        throw Failure(FXError::renderFailed);
    audio::Graph graph(r, 2, kGraphBlock);
    audio::OfflineOutput output(graph);
    auto* player = graph.add<audio::PlayerNode>();
    VoiceChain chain;
    // The order matters: input() is null until attach(), and connectInternally() would cut a link
    // from output() made before it.
    chain.attach(graph);
    graph.connect(player, chain.input());
    chain.connectInternally(graph);
    graph.connect(chain.output(), graph.mainMixer());
    chain.apply(s);

    if (!player->load(std::make_unique<MonoFrames>(x)) || !player->schedule(0, n))
        throw Failure(FXError::renderFailed);
    output.start();
    player->play();

    // At 48000 Hz a plate reverb without delay adds 2.5 s, or 120000 frames. The last chunk below
    // is cut so that the result has exactly this length.
    const int64_t total = n + int64_t(r * VoiceChain::tailSeconds(s));
    Samples result;
    try {
        result.reserve(size_t(total));
    } catch (const std::bad_alloc&) {
        throw Failure(FXError::renderFailed);
    }
    std::vector<float> buffer(size_t(kRenderChunk) * 2);
    while (int64_t(result.size()) < total) {
        const int64_t frames = std::min(kRenderChunk, total - int64_t(result.size()));
        output.render(buffer.data(), frames);
        for (int64_t i = 0; i < frames; ++i)
            result.push_back(0.5f * (buffer[size_t(2 * i)] + buffer[size_t(2 * i + 1)]));
    }
    player->stop();
    output.stop();
    if (result.empty())
        throw Failure(FXError::renderFailed);
    return result;
}

void VoiceFX::normalize(Samples& x, float ceiling, float maxGain)
{
    float peak = 0;
    for (float v : x)
        peak = std::max(peak, std::fabs(v));
    if (x.empty() || !(peak > 0.0001f))
        return;
    // A peak of 0.5 with ceiling 0.89 gets a gain of 1.78; a peak of 0.05 would need 17.8 and
    // stops at 8. Peaks above the ceiling are scaled down.
    const float gain = std::min(ceiling / peak, maxGain);
    for (float& v : x)
        v *= gain;
}

void VoiceFX::fadeEdges(Samples& x, double r, double seconds)
{
    const size_t count = x.size();
    const double wanted = std::floor(r * seconds);
    // Capped at half the length so the two ramps never overlap. Testing wanted first keeps a
    // negative or NaN value out of the conversion to size_t.
    const size_t m = std::min(count / 2, wanted > 0 ? size_t(wanted) : size_t(0));
    if (m < 2)
        return;
    for (size_t j = 0; j < m; ++j) {
        // The outermost sample at each end becomes exactly 0; with m = 4 the factors are 0, 0.25,
        // 0.5 and 0.75.
        const float g = float(j) / float(m);
        x[j] *= g;
        x[count - 1 - j] *= g;
    }
}

} // namespace quorvane
