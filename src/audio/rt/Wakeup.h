#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>

namespace quorvane::audio {

/// Lets the render thread wake a worker (a tap's deliverer, a player's decoder) without a
/// lock. The worker sleeps in the kernel (a futex) with no spinning first, and notify() makes
/// a system call only when the worker really sleeps: while it is busy a notify is one atomic
/// exchange.
///
/// Thread contract: notify() from any thread (audio thread, wait-free); wait() from the one
/// worker thread.
class Wakeup {
public:
    void notify();

    /// Sleeps until notified or until `timeout` passes; returns at once when a notify came
    /// since the last wait.
    void wait(std::chrono::milliseconds timeout);

private:
    enum : uint32_t { idle = 0, pending = 1, sleeping = 2 };
    // The futex word; one waiter, so "sleeping" means the worker is in (or entering) the kernel.
    std::atomic<uint32_t> m_state{idle};
};

} // namespace quorvane::audio
