/*
 * Hands out the clock in force through one atomic pointer, where null stands for the system clock,
 * and converts between seconds and QDateTime.
 */
#include "core/Clock.h"

#include <chrono>
#include <cmath>

namespace quorvane {

namespace {
SystemClock g_system;
std::atomic<Clock*> g_current{nullptr};
} // namespace

Clock& Clock::current()
{
    Clock* c = g_current.load(std::memory_order_acquire);
    return c ? *c : g_system;
}

void Clock::setCurrent(Clock* clock)
{
    g_current.store(clock, std::memory_order_release);
}

Date SystemClock::now() const
{
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

SimulatedClock::SimulatedClock(Date start) : m_now(start)
{
    Clock::setCurrent(this);
}

SimulatedClock::~SimulatedClock()
{
    // Steps down only if still in force, so destroying this clock doesn't remove another that was
    // installed after it.
    if (&Clock::current() == this)
        Clock::setCurrent(nullptr);
}

QDateTime toDateTime(Date t)
{
    // Rounded, because a fraction just below a millisecond would otherwise lose a whole one.
    return QDateTime::fromMSecsSinceEpoch(qint64(std::llround(t * 1000.0)));
}

Date fromDateTime(const QDateTime& dt)
{
    return double(dt.toMSecsSinceEpoch()) / 1000.0;
}

} // namespace quorvane
