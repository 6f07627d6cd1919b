#pragma once

#include <atomic>
#include <cstddef>
#include <new>
#include <vector>

namespace quorvane::audio {

/// A bounded lock-free queue with exactly one producer thread and one consumer thread, used
/// for commands to the render thread and for objects handed back from it. Storage is made
/// once in the constructor, so push and pop never allocate.
///
/// Thread contract: push() from the producer only, pop() and peek from the consumer only;
/// both wait-free. size() is a snapshot from either side.
template <typename T> class SpscRing {
public:
    /// Room for at least `capacity` items (rounded up to a power of two).
    explicit SpscRing(size_t capacity) : m_slots(roundUp(capacity)), m_mask(m_slots.size() - 1) {}
    SpscRing(const SpscRing&) = delete;
    SpscRing& operator=(const SpscRing&) = delete;

    /// Producer side: false (and nothing stored) when the ring is full.
    bool push(const T& item)
    {
        const size_t tail = m_tail.load(std::memory_order_relaxed);
        if (tail - m_headCache == m_slots.size()) {
            m_headCache = m_head.load(std::memory_order_acquire);
            if (tail - m_headCache == m_slots.size())
                return false;
        }
        m_slots[tail & m_mask] = item;
        m_tail.store(tail + 1, std::memory_order_release);
        return true;
    }

    /// Consumer side: false when the ring is empty.
    bool pop(T& out)
    {
        const size_t head = m_head.load(std::memory_order_relaxed);
        if (head == m_tailCache) {
            m_tailCache = m_tail.load(std::memory_order_acquire);
            if (head == m_tailCache)
                return false;
        }
        out = std::move(m_slots[head & m_mask]);
        m_head.store(head + 1, std::memory_order_release);
        return true;
    }

    size_t size() const
    {
        return m_tail.load(std::memory_order_acquire) - m_head.load(std::memory_order_acquire);
    }
    size_t capacity() const { return m_slots.size(); }

private:
    static size_t roundUp(size_t n)
    {
        size_t p = 1;
        while (p < n)
            p <<= 1;
        return p;
    }

    std::vector<T> m_slots;
    const size_t m_mask;
    // Producer and consumer indices on their own cache lines, each side with a cached copy of
    // the other's index so the common case touches only its own line.
    alignas(64) std::atomic<size_t> m_head{0};
    size_t m_tailCache = 0;
    alignas(64) std::atomic<size_t> m_tail{0};
    size_t m_headCache = 0;
};

} // namespace quorvane::audio
