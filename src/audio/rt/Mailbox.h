#pragma once

#include <atomic>
#include <cstdint>

namespace quorvane::audio {

/// Hands the latest value of a settings record (an equaliser's coefficient set, a reverb's
/// parameters) from the main thread to the render thread in two slots. The writer fills the
/// slot that is not the latest and then publishes it; the reader copies out the latest slot
/// when it is new. The reader never waits. The writer waits only while the reader is copying
/// the very slot it wants to fill, which lasts one copy of the record.
///
/// Thread contract: publish() from one writer thread; fetch() from one reader thread
/// (audio thread, wait-free). T must be copyable without allocating.
template <typename T> class Mailbox {
public:
    explicit Mailbox(const T& initial = T{})
    {
        m_slots[0] = initial;
        m_slots[1] = initial;
    }
    Mailbox(const Mailbox&) = delete;
    Mailbox& operator=(const Mailbox&) = delete;

    /// Writer side: makes `value` the latest.
    void publish(const T& value)
    {
        uint32_t s = m_state.load(std::memory_order_acquire);
        const uint32_t target = 1u - (s & kLatest);
        // The reader may still be copying `target` from before the last publication.
        while ((s & kBusy) && busySlot(s) == target)
            s = m_state.load(std::memory_order_acquire);
        m_slots[target] = value;
        // Only the writer changes kLatest, so the reader's busy bits are all that may move.
        while (!m_state.compare_exchange_weak(s, (s & (kBusy | kBusySlot)) | target | kFresh,
                                              std::memory_order_acq_rel, std::memory_order_acquire)) {
        }
    }

    /// Reader side: copies the latest value into `out` when it was published since the last
    /// fetch; false (and `out` untouched) otherwise. Audio thread, wait-free.
    bool fetch(T& out)
    {
        uint32_t s = m_state.load(std::memory_order_acquire);
        if (!(s & kFresh))
            return false;
        // Claim the latest slot; the writer may only flip kLatest in between, so this retries
        // at most once per publication.
        uint32_t claimed;
        do {
            claimed = (s & kLatest) | kBusy | ((s & kLatest) << 3);
        } while (
            !m_state.compare_exchange_weak(s, claimed, std::memory_order_acq_rel, std::memory_order_acquire));
        out = m_slots[claimed & kLatest];
        m_state.fetch_and(~(kBusy | kBusySlot), std::memory_order_release);
        return true;
    }

private:
    static constexpr uint32_t kLatest = 1u;   // slot holding the latest value
    static constexpr uint32_t kFresh = 2u;    // published and not fetched yet
    static constexpr uint32_t kBusy = 4u;     // the reader is copying a slot
    static constexpr uint32_t kBusySlot = 8u; // which one
    static uint32_t busySlot(uint32_t s) { return (s & kBusySlot) ? 1u : 0u; }

    T m_slots[2];
    std::atomic<uint32_t> m_state{0};
};

} // namespace quorvane::audio
