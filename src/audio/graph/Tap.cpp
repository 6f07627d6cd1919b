/*
 * Carries rendered audio from the thread that calls capture() to subscribers, through a ring that
 * drain() empties in blocks of one fixed size. A remainder shorter than a block stays in the ring
 * for a later drain. The subscriber list is replaced and not edited, so a drain can walk its own
 * snapshot while others subscribe or unsubscribe.
 */
#include "audio/graph/Tap.h"

#include <algorithm>

namespace quorvane::audio {

Tap::Tap(double sampleRate, int channels, int blockFrames, int renderBlockFrames, Wakeup& wake)
    // Half a second (and never less than a few tap blocks) lets subscribers be slow for a
    // moment without losing audio.
    : m_rate(sampleRate),
      m_ring(channels, std::max<int64_t>({int64_t(sampleRate / 2), 4 * int64_t(blockFrames),
                                          4 * int64_t(renderBlockFrames)})),
      m_block(channels, std::max(1, blockFrames)), m_subscribers(std::make_shared<Subscribers>()),
      m_wake(wake)
{}

Tap::Token Tap::subscribe(Callback callback)
{
    std::lock_guard lock(m_subscribersLock);
    auto next = std::make_shared<Subscribers>(*m_subscribers);
    const Token token{m_nextToken++};
    next->emplace_back(token, std::move(callback));
    m_subscribers = std::move(next);
    return token;
}

void Tap::unsubscribe(Token token)
{
    std::lock_guard lock(m_subscribersLock);
    auto next = std::make_shared<Subscribers>(*m_subscribers);
    std::erase_if(*next, [token](const auto& entry) { return entry.first == token; });
    m_subscribers = std::move(next);
}

void Tap::capture(const AudioBuffer& buffer, int frames, bool wakeWorker)
{
    // Frames that don't fit in the ring are counted as dropped; capture() does not wait for room.
    const int64_t stored = m_ring.writePlanar(buffer.data(), frames);
    if (stored < frames)
        m_dropped.fetch_add(frames - stored, std::memory_order_relaxed);
    if (wakeWorker && m_ring.readable() >= m_block.capacity())
        m_wake.notify();
}

void Tap::drain()
{
    std::lock_guard drainLock(m_drainLock);
    const int n = m_block.capacity();
    while (m_ring.readable() >= n) {
        m_ring.readPlanar(m_block.data(), n);
        std::shared_ptr<const Subscribers> subscribers;
        {
            // The lock covers only the pointer copy, so callbacks run without it and may subscribe
            // or unsubscribe themselves. A callback removed meanwhile can still get this block.
            std::lock_guard lock(m_subscribersLock);
            subscribers = m_subscribers;
        }
        // The last field is the block's first frame, counted in delivered frames: 0, 480, 960 for
        // blocks of 480. Dropped frames leave no gap in it.
        const Block block{m_block.data(), m_block.channels(), n, m_rate, m_delivered};
        for (const auto& entry : *subscribers)
            entry.second(block);
        m_delivered += n;
    }
}

} // namespace quorvane::audio
