#pragma once

#include "core/Models.h"

#include <QDateTime>

#include <atomic>

namespace quorvane {

/// The one source of the current time. Everything that decides by the clock (the Auto DJ,
/// timed events, the alarm, cart timers) asks Clock::current(), so tests can replace it by a
/// SimulatedClock and let hours pass in milliseconds.
class Clock {
public:
    virtual ~Clock() = default;
    /// Seconds since 1970 UTC.
    virtual Date now() const = 0;

    /// The clock in force: the system clock unless a test installed another.
    static Clock& current();
    /// Installs `clock` (not owned); nullptr brings the system clock back.
    static void setCurrent(Clock* clock);
};

/// The wall clock of this machine.
class SystemClock final : public Clock {
public:
    Date now() const override;
};

/// A clock that moves only when told to. Installs itself for its lifetime.
class SimulatedClock final : public Clock {
public:
    explicit SimulatedClock(Date start);
    ~SimulatedClock() override;

    Date now() const override { return m_now.load(); }
    void set(Date t) { m_now.store(t); }
    void advance(double seconds) { m_now.store(m_now.load() + seconds); }

private:
    std::atomic<Date> m_now;
};

/// The current time from Clock::current().
inline Date now()
{
    return Clock::current().now();
}

/// A date as local calendar time, and back.
QDateTime toDateTime(Date t);
Date fromDateTime(const QDateTime& dt);

} // namespace quorvane
