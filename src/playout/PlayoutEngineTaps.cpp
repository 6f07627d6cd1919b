// The engine's taps: meters, side-chain keys, the stream voice ring and the PCM fan-out.

#include "playout/PlayoutEngine.h"

#include "core/Clock.h"
#include "playout/PcmFanOut.h"
#include "playout/StreamVoice.h"
#include "core/StationDefaults.h"
#include "audio/graph/Graph.h"
#include "audio/graph/MixerNode.h"

#include <algorithm>
#include <cmath>

namespace quorvane {

namespace {
/// The silence threshold is read from the settings twice a second.
constexpr double kThresholdRefreshSeconds = 0.5;
/// The live level publishes about 15 times a second and falls by at most 15 % each time.
constexpr double kLevelPublishSeconds = 0.066;
constexpr float kLevelFall = 0.85f;

float peakOf(const float* samples, int frames)
{
    float peak = 0;
    for (int i = 0; i < frames; ++i)
        peak = std::max(peak, std::abs(samples[i]));
    return peak;
}

float peakOf(const PlayoutEngine::PcmBuffer& block)
{
    float peak = 0;
    for (int c = 0; c < block.channelCount; ++c)
        peak = std::max(peak, peakOf(block.channels[c], block.frames));
    return peak;
}
} // namespace

static_assert(PlayoutEngine::kMicRingFrames == StreamVoice::kRingFrames);

int64_t PlayoutEngine::streamVoiceMaxLag(double sampleRate, int64_t blockFrames)
{
    return StreamVoice::maxLag(sampleRate, blockFrames);
}

// ---- PCM fan-out

void PlayoutEngine::addPcmSubscriber(const QUuid& token, PcmCallback callback)
{
    m_pcmSubscribers->add(token, std::move(callback));
}

void PlayoutEngine::removePcmSubscriber(const QUuid& token)
{
    m_pcmSubscribers->remove(token);
}

bool PlayoutEngine::hasPcmSubscribers() const
{
    return !m_pcmSubscribers->empty();
}

void PlayoutEngine::addProgramSubscriber(const QUuid& token, PcmCallback callback)
{
    m_programSubscribers->add(token, std::move(callback));
}

void PlayoutEngine::removeProgramSubscriber(const QUuid& token)
{
    m_programSubscribers->remove(token);
}

// ---- side-chain key

void PlayoutEngine::raiseSidechainKey(float peak)
{
    std::lock_guard lock(m_sidechainLock);
    m_sidechainVoicePeak = std::max(m_sidechainVoicePeak, peak);
}

void PlayoutEngine::resetSidechainKey()
{
    std::lock_guard lock(m_sidechainLock);
    m_sidechainVoicePeak = 0;
}

// ---- microphone monitoring

void PlayoutEngine::setMicMonitor(bool monitored)
{
    m_micMonitor = monitored;
    m_micSend->setVolume(monitored ? 1.0f : 0.0f);
    m_streamVoice->setMonitored(monitored);
}

// ---- taps

void PlayoutEngine::installTaps()
{
    audio::Graph& g = *m_graph;
    auto tap = [&](audio::Node* node, int frames, auto handler) {
        audio::Tap* t = g.installTap(node, frames);
        t->subscribe(handler);
        m_taps.push_back(t);
    };
    tap(g.mainMixer(), kMeterTapFrames, [this](const PcmBuffer& b) { onMeterBlock(b); });
    const std::array<audio::Node*, 4> buses = {m_deckBuses[0], m_deckBuses[1], m_cartBus, m_micBus};
    for (int i = 0; i < 4; ++i)
        tap(buses[size_t(i)], kBusTapFrames, [this, i](const PcmBuffer& b) { onBusBlock(i, b); });
    tap(m_micPost, kProgramTapFrames, [this](const PcmBuffer& b) { onMicBlock(b); });
    tap(m_stationFX.output(), kProgramTapFrames, [this](const PcmBuffer& b) { onProgramBlock(b); });
}

void PlayoutEngine::onMeterBlock(const PcmBuffer& block)
{
    if (block.frames < 1 || block.channelCount < 1)
        return;
    const PcmBuffer out = m_streamVoice->mixInto(block);

    float level = 0;
    float left = 0;
    float right = 0;
    for (int c = 0; c < out.channelCount; ++c) {
        const float p = peakOf(out.channels[c], out.frames);
        level = std::max(level, p);
        if (c == 0)
            left = p;
        if (c == 1)
            right = p;
    }
    if (out.channelCount == 1)
        right = left;
    QMetaObject::invokeMethod(
        this,
        [this, level, left, right] {
            handleLevel(level);
            m_master->feed(left, right);
        },
        Qt::QueuedConnection);

    m_pcmSubscribers->deliver(out);
}

void PlayoutEngine::onBusBlock(int bus, const PcmBuffer& block)
{
    if (block.frames < 1)
        return;
    const float peak = peakOf(block);
    {
        std::lock_guard lock(m_peakLock);
        m_busPeaks[size_t(bus)] = std::max(m_busPeaks[size_t(bus)], peak);
    }
    if (bus == 2 && cartSidechain())
        raiseSidechainKey(peak);
    if (bus < 2 && bus == m_scKeyIndex.load(std::memory_order_relaxed)) {
        std::lock_guard lock(m_peakLock);
        m_scKeyPeak = std::max(m_scKeyPeak, peak);
    }
}

void PlayoutEngine::onMicBlock(const PcmBuffer& block)
{
    m_streamVoice->write(block);
}

void PlayoutEngine::onProgramBlock(const PcmBuffer& block)
{
    m_programSubscribers->deliver(block);
}

// ---- level handler (main thread)

float PlayoutEngine::onAirDeckGain() const
{
    return m_mixer->linear(m_activeIndex == 0 ? MixerChannel::deckA : MixerChannel::deckB) *
           m_mixer->linear(MixerChannel::master);
}

void PlayoutEngine::handleLevel(float level)
{
    const Date t = now();
    if (t - m_thresholdRefresh >= kThresholdRefreshSeconds) {
        m_thresholdRefresh = t;
        const double db = settings::silenceThresholdDB.read();
        m_silenceThreshold = float(std::pow(10.0, db / 20));
    }
    if (PlayoutRules::isAudible(level, onAirDeckGain(), m_silenceThreshold)) {
        m_lastAudible = t;
        if (m_deadAir)
            setDeadAir(false);
    }

    m_meterPeak = std::max(m_meterPeak, level);
    if (t - m_lastMeterPublish >= kLevelPublishSeconds) {
        m_lastMeterPublish = t;
        const float fallen = kLevelFall * m_live->level();
        m_live->setLevel(m_meterPeak > fallen ? m_meterPeak : fallen);
        m_meterPeak = 0;
    }
}

} // namespace quorvane
