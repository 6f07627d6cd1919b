#include "playout/PcmFanOut.h"

#include "audio/graph/AudioBuffer.h"
#include "audio/rt/SampleRing.h"
#include "audio/rt/Wakeup.h"

#include <algorithm>
#include <thread>

namespace quorvane {

/// One subscriber: its ring, its thread and its callback.
class PcmFanOut::Subscriber {
public:
    Subscriber(Token token, int channels, int blockFrames, int64_t ringFrames, Callback callback,
               std::atomic<int64_t>& dropped)
        : token(token), m_ring(channels, ringFrames), m_block(channels, blockFrames),
          m_callback(std::move(callback)), m_dropped(dropped)
    {
        m_thread = std::thread([this] { run(); });
    }
    ~Subscriber() { stop(); }

    /// Ends the thread once a call in progress returns; not from the subscriber's thread.
    void stop()
    {
        m_quit.store(true);
        m_wake.notify();
        if (m_thread.joinable())
            m_thread.join();
    }

    /// Tap thread.
    void push(const Block& block)
    {
        m_rate.store(block.sampleRate, std::memory_order_relaxed);
        const int64_t stored = m_ring.writePlanar(block.channels, block.frames);
        if (stored < block.frames)
            m_dropped.fetch_add(block.frames - stored, std::memory_order_relaxed);
        if (m_ring.readable() >= m_block.capacity())
            m_wake.notify();
    }

    const Token token;

private:
    void run()
    {
        const int n = m_block.capacity();
        while (!m_quit.load()) {
            // The timeout only bounds how late a missed wake-up can be noticed.
            m_wake.wait(std::chrono::milliseconds(100));
            while (!m_quit.load() && m_ring.readable() >= n) {
                m_ring.readPlanar(m_block.data(), n);
                const Block block{m_block.data(), m_block.channels(), n,
                                  m_rate.load(std::memory_order_relaxed), m_delivered};
                m_callback(block);
                m_delivered += n;
            }
        }
    }

    audio::SampleRing m_ring;
    audio::AudioBuffer m_block;
    Callback m_callback;
    std::atomic<int64_t>& m_dropped;
    std::atomic<double> m_rate{0};
    int64_t m_delivered = 0;
    audio::Wakeup m_wake;
    std::atomic<bool> m_quit{false};
    std::thread m_thread;
};

PcmFanOut::PcmFanOut(int channels, int blockFrames, int64_t ringFrames)
    : m_channels(std::max(1, channels)), m_blockFrames(std::max(1, blockFrames)),
      m_ringFrames(std::max<int64_t>(ringFrames, 2 * int64_t(blockFrames))), m_list(std::make_shared<List>())
{}

PcmFanOut::~PcmFanOut()
{
    for (const auto& subscriber : *m_list)
        subscriber->stop();
}

PcmFanOut::Token PcmFanOut::add(Callback callback)
{
    const Token token{m_nextToken.fetch_add(1, std::memory_order_relaxed)};
    // Made outside the lock: starting its thread must not hold up the tap thread's deliver().
    auto subscriber = std::make_shared<Subscriber>(token, m_channels, m_blockFrames, m_ringFrames,
                                                   std::move(callback), m_dropped);
    std::lock_guard guard(m_lock);
    auto next = std::make_shared<List>(*m_list);
    next->push_back(std::move(subscriber));
    m_list = std::move(next);
    return token;
}

void PcmFanOut::remove(Token token)
{
    std::shared_ptr<Subscriber> removed;
    {
        std::lock_guard guard(m_lock);
        auto next = std::make_shared<List>(*m_list);
        auto it = std::find_if(next->begin(), next->end(), [&](const auto& s) { return s->token == token; });
        if (it == next->end())
            return;
        removed = std::move(*it);
        next->erase(it);
        m_list = std::move(next);
    }
    // Stopped here, so the tap thread, which may still hold it for a moment, never waits
    // for it when it lets it go.
    removed->stop();
}

bool PcmFanOut::empty() const
{
    std::lock_guard guard(m_lock);
    return m_list->empty();
}

void PcmFanOut::deliver(const Block& block)
{
    // The graph's blocks have its channel count; anything narrower is not this feed's.
    if (block.frames < 1 || block.channelCount < m_channels)
        return;
    std::shared_ptr<const List> list;
    {
        std::lock_guard guard(m_lock);
        list = m_list;
    }
    for (const auto& subscriber : *list)
        subscriber->push(block);
}

} // namespace quorvane
