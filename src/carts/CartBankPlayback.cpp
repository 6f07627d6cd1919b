// Firing and stopping pads, and what a playing pad does to the music.
#include "carts/CartBank.h"

#include "audio/graph/Graph.h"
#include "audio/graph/PlayerNode.h"
#include "playout/PlayoutEngine.h"
#include "playout/PreparedSource.h"

#include <algorithm>
#include <limits>

namespace quorvane {

namespace {
constexpr double kHardStart = 0.01;
} // namespace

void CartBank::trigger(int slot)
{
    if (slot < 0 || slot >= kPadCount)
        return;
    Pad& pad = m_pads[size_t(slot)];
    Cart& cart = m_carts[size_t(slot)];
    if (!pad.hasFile) {
        if (!cart.path.isEmpty())
            m_host.setStatus(QString("Cart %1: file missing").arg(slot + 1));
        return;
    }
    if (cart.isPlaying) {
        stopCart(slot);
        return;
    }
    // A failure to start is on the status line already; the pad goes on regardless.
    m_host.ensureRunning();
    // A fade left running by the pad's last playback would reach into this one.
    m_host.cancelCartFade(*pad.node);
    pad.node->stop();
    // The first press after a load takes the file read ahead; later ones find it on the node.
    if (auto priming = std::exchange(pad.priming, nullptr); priming && !pad.node->load(priming->take())) {
        pad.hasFile = false;
        m_host.setStatus(QString("Cart %1: file missing").arg(slot + 1));
        return;
    }
    const CartOptions options = this->options(slot);
    if (!pad.node->schedule(0, std::numeric_limits<int64_t>::max())) {
        m_host.setStatus(QString("Cart %1: file missing").arg(slot + 1));
        return;
    }
    holdMusic(slot, options);
    // The node was silent since its stop: its new volume holds from the first block.
    if (options.fadeIn > kHardStart) {
        pad.node->jumpToVolume(0);
        m_host.fadeInCart(*pad.node, options.fadeIn);
    } else {
        pad.node->jumpToVolume(1);
    }
    pad.node->play();
    setPlaying(slot, true);

    const double rate = m_host.stationBuses().graph().sampleRate();
    const double length = rate > 0 ? double(pad.node->estimatedFrames()) / rate : 0;
    Q_EMIT cartStarted(slot, displayName(slot), length);
}

void CartBank::stopCart(int slot)
{
    Pad& pad = m_pads[size_t(slot)];
    if (pad.node) {
        m_host.cancelCartFade(*pad.node);
        pad.node->stop();
    }
    if (m_carts[size_t(slot)].isPlaying)
        finish(slot);
}

void CartBank::stopAll()
{
    for (int slot = 0; slot < kPadCount; ++slot)
        if (m_carts[size_t(slot)].isPlaying)
            stopCart(slot);
}

void CartBank::checkEnds()
{
    for (int slot = 0; slot < kPadCount; ++slot) {
        Pad& pad = m_pads[size_t(slot)];
        if (m_carts[size_t(slot)].isPlaying && pad.node->segmentFinished()) {
            // Stopping hands the played segment back, so an idle pad holds no reader. A
            // running fade is left to finish on the idle node.
            pad.node->stop();
            finish(slot);
        }
    }
}

void CartBank::finish(int slot)
{
    setPlaying(slot, false);
    Q_EMIT cartEnded(slot);
    releaseMusic(slot);
}

void CartBank::setPlaying(int slot, bool playing)
{
    m_carts[size_t(slot)].isPlaying = playing;
    if (playing && !m_endCheck.isActive())
        m_endCheck.start();
    if (!playing && std::none_of(m_carts.begin(), m_carts.end(), [](const Cart& c) { return c.isPlaying; }))
        m_endCheck.stop();
    Q_EMIT cartChanged(slot);
}

void CartBank::holdMusic(int slot, const CartOptions& options)
{
    m_pads[size_t(slot)].heldMode = options.over;
    switch (options.over) {
    case CartOptions::Over::playOver:
        break;
    case CartOptions::Over::duck:
        m_host.setCartDuck(options.duckLevel);
        break;
    case CartOptions::Over::sidechain:
        m_host.setSidechainSource(PlayoutEngine::SidechainSource::cart, true);
        break;
    case CartOptions::Over::pause:
        m_host.pauseProgram();
        break;
    }
}

void CartBank::releaseMusic(int slot)
{
    // The mode given back is the one the pad was fired with, whatever its options say now:
    // a pad edited while it plays must not leave the music paused or ducked.
    const auto mode = std::exchange(m_pads[size_t(slot)].heldMode, std::nullopt);
    if (!mode || *mode == CartOptions::Over::playOver)
        return;
    for (int other = 0; other < kPadCount; ++other)
        if (m_carts[size_t(other)].isPlaying && m_pads[size_t(other)].heldMode == mode)
            return;
    switch (*mode) {
    case CartOptions::Over::playOver:
        break;
    case CartOptions::Over::duck:
        m_host.setCartDuck(1);
        break;
    case CartOptions::Over::sidechain:
        m_host.setSidechainSource(PlayoutEngine::SidechainSource::cart, false);
        break;
    case CartOptions::Over::pause:
        m_host.resumeProgram();
        break;
    }
}

} // namespace quorvane
