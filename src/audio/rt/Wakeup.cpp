#include "audio/rt/Wakeup.h"

#include <ctime>

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace quorvane::audio {

namespace {
static_assert(sizeof(std::atomic<uint32_t>) == sizeof(uint32_t) &&
              std::atomic<uint32_t>::is_always_lock_free);

uint32_t* word(std::atomic<uint32_t>& state)
{
    return reinterpret_cast<uint32_t*>(&state);
}
} // namespace

void Wakeup::notify()
{
    if (m_state.exchange(pending, std::memory_order_acq_rel) == sleeping)
        syscall(SYS_futex, word(m_state), FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0);
}

void Wakeup::wait(std::chrono::milliseconds timeout)
{
    uint32_t expected = idle;
    if (m_state.compare_exchange_strong(expected, sleeping, std::memory_order_acq_rel)) {
        const auto ms = timeout.count() < 0 ? 0 : timeout.count();
        const timespec relative{time_t(ms / 1000), long(ms % 1000) * 1000000L};
        // Returns at once when a notify already replaced "sleeping"; a spurious return is
        // harmless, as the worker looks for work either way.
        syscall(SYS_futex, word(m_state), FUTEX_WAIT_PRIVATE, uint32_t(sleeping), &relative, nullptr, 0);
    }
    m_state.store(idle, std::memory_order_release);
}

} // namespace quorvane::audio
