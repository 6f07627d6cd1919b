// The engine's taps: meters, side-chain keys, the stream voice ring and the PCM fan-out.

#include "playout/PlayoutEngine.h"

#include "core/Clock.h"
#include "playout/MicPath.h"
#include "playout/PcmFanOut.h"
#include "playout/StreamVoice.h"
#include "audio/graph/Graph.h"
#include "audio/graph/MixerNode.h"

#include <algorithm>

namespace quorvane {

// Carries audio from the graph's taps to the meters, the side-chain key and the PCM subscribers.
// installTaps() hooks a handler to each measured node, so the graph, the buses and the microphone
// path must exist before it runs. The handlers work on the tap worker: they hand blocks to the
// fan-outs directly, pass bus peaks to the meters, and post the main mixer's levels to
// handleLevel() on the engine's thread. The side-chain peak is shared between threads and is
// touched here only under m_sidechainLock.
static_assert(PlayoutEngine::kMicRingFrames == StreamVoice::kRingFrames);

int64_t PlayoutEngine::streamVoiceMaxLag(double sampleRate, int64_t blockFrames)
{
    return StreamVoice::maxLag(sampleRate, blockFrames);
}

// ---- PCM fan-out

audio::Tap::Token PlayoutEngine::addPcmSubscriber(audio::Tap::Callback callback)
{
    return m_pcmSubscribers->add(std::move(callback));
}

void PlayoutEngine::removePcmSubscriber(audio::Tap::Token token)
{
    m_pcmSubscribers->remove(token);
}

// Counts only the main mixer's subscribers, not the programme ones. The device code asks this to
// decide whether the graph must run on when no deck plays.
bool PlayoutEngine::hasPcmSubscribers() const
{
    return !m_pcmSubscribers->empty();
}

audio::Tap::Token PlayoutEngine::addProgramSubscriber(audio::Tap::Callback callback)
{
    return m_programSubscribers->add(std::move(callback));
}

void PlayoutEngine::removeProgramSubscriber(audio::Tap::Token token)
{
    m_programSubscribers->remove(token);
}

// ---- side-chain key

void PlayoutEngine::raiseSidechainKey(float peak)
{
    std::lock_guard lock(m_sidechainLock);
    // Keeps the loudest peak since the last reset: after 0.5, a block at 0.3 leaves 0.5.
    m_sidechainVoicePeak = std::max(m_sidechainVoicePeak, peak);
}

void PlayoutEngine::setSidechainSource(SidechainSource source, bool on)
{
    if (source == SidechainSource::mic)
        m_micSidechain = on;
    else
        m_cartSidechain.store(on, std::memory_order_relaxed);
    // Either source is enough, so switching the microphone off while a cart still keys leaves the
    // peak in place.
    const bool keyed = m_micSidechain || cartSidechain();
    m_ducker.setSidechainOn(keyed);
    if (!keyed)
        resetSidechainKey();
}

void PlayoutEngine::setCartDuck(float level)
{
    m_ducker.setDuckTarget(std::clamp(level, 0.0f, 1.0f));
}

void PlayoutEngine::setSidechainShape(float depthDB, float bandCutDB, double releaseSeconds)
{
    m_ducker.setShape(depthDB, bandCutDB, releaseSeconds);
}

void PlayoutEngine::resetSidechainKey()
{
    std::lock_guard lock(m_sidechainLock);
    m_sidechainVoicePeak = 0;
}

// ---- microphone monitoring

bool PlayoutEngine::micMonitor() const
{
    return m_micPath->monitored();
}

void PlayoutEngine::setMicMonitor(bool monitored)
{
    m_micPath->setMonitored(monitored);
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
    tap(g.mainMixer(), kMeterTapFrames, [this](const audio::Tap::Block& b) { onMeterBlock(b); });
    // In the meters' order of buses.
    const std::array<audio::Node*, StationMeters::kBusCount> buses = {m_deckBuses[0], m_deckBuses[1],
                                                                      m_cartBus, m_micPath->bus()};
    // The index is captured by value because the handlers run long after the loop has ended.
    for (int i = 0; i < StationMeters::kBusCount; ++i)
        tap(buses[size_t(i)], kBusTapFrames, [this, i](const audio::Tap::Block& b) { onBusBlock(i, b); });
    m_taps.push_back(m_micPath->installTap(kProgramTapFrames));
    tap(m_stationFX.output(), kProgramTapFrames, [this](const audio::Tap::Block& b) { onProgramBlock(b); });
}

void PlayoutEngine::onMeterBlock(const audio::Tap::Block& block)
{
    if (block.frames < 1 || block.channelCount < 1)
        return;
    // Levels are taken after the voice is mixed in, so the meters and the silence watch judge what
    // the stream subscribers receive.
    const audio::Tap::Block out = m_micPath->mixIntoStream(block);
    const StationMeters::Levels levels = StationMeters::levelsOf(out);
    // Only the computed levels travel to the main thread, as the block is valid only during this
    // call.
    QMetaObject::invokeMethod(
        this,
        [this, levels] {
            handleLevel(levels.level);
            m_meters->feedMaster(levels.left, levels.right);
        },
        Qt::QueuedConnection);

    m_pcmSubscribers->deliver(out);
}

void PlayoutEngine::onBusBlock(int bus, const audio::Tap::Block& block)
{
    if (block.frames < 1)
        return;
    // The key index is -1 while no deck keys, which matches no bus; at 1, only the second deck's
    // blocks count.
    const bool keysDeck = bus < StationMeters::carts && bus == m_scKeyIndex.load(std::memory_order_relaxed);
    const float peak = m_meters->onBusBlock(bus, block, keysDeck);
    if (bus == StationMeters::carts && cartSidechain())
        raiseSidechainKey(peak);
}

void PlayoutEngine::onProgramBlock(const audio::Tap::Block& block)
{
    m_programSubscribers->deliver(block);
}

// ---- level handler (main thread)

float PlayoutEngine::onAirDeckGain() const
{
    return m_mixer->linear(m_decks.onAir() == 0 ? MixerChannel::deckA : MixerChannel::deckB) *
           m_mixer->linear(MixerChannel::master);
}

void PlayoutEngine::handleLevel(float level)
{
    const Date t = now();
    // watchLevel() stands first in the condition so that it sees every level, even when there is
    // no dead air to clear.
    if (m_meters->watchLevel(level, onAirDeckGain(), t) && m_deadAir)
        setDeadAir(false);
    m_meters->showLevel(level, t);
}

} // namespace quorvane
