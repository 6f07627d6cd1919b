#pragma once

#include <atomic>
#include <chrono>
#include <semaphore>

namespace quorvane::audio {

/// Lets the render thread wake a worker (a tap's deliverer, a player's decoder) without a
/// lock: notify() is wait-free and cheap when the worker is already awake.
///
/// Thread contract: notify() from any thread (audio thread, wait-free); wait() from the one
/// worker thread.
class Wakeup {
public:
    void notify()
    {
        if (!m_pending.exchange(true, std::memory_order_acq_rel))
            m_semaphore.release();
    }

    /// Sleeps until notified or until `timeout` passes.
    void wait(std::chrono::milliseconds timeout)
    {
        (void)m_semaphore.try_acquire_for(timeout);
        m_pending.store(false, std::memory_order_release);
    }

private:
    // The pending flag keeps the count from piling up while the worker is busy.
    std::counting_semaphore<> m_semaphore{0};
    std::atomic<bool> m_pending{false};
};

} // namespace quorvane::audio
