/*
 * Turns elapsed time into a shared phase and signals each step, with a timer that runs from the
 * first subscription to the last removal unless the clock is driven by hand.
 */
#include "ui/toolkit/PulseClock.h"

#include <cmath>

namespace quorvane {

PulseClock& PulseClock::instance()
{
    static PulseClock* clock = new PulseClock;
    return *clock;
}

PulseClock::PulseClock()
{
    m_timer.setInterval(1000 / 30);
    connect(&m_timer, &QTimer::timeout, this, [this] { setTime(m_base + m_elapsed.elapsed()); });
}

// Odd half periods run backwards, then a cosine eases both ends. At 1000 ms the cycle is 1 and t
// is 250/750, mirrored to 2/3, which gives a phase of 0.75.
qreal PulseClock::phaseAt(qint64 ms)
{
    const qint64 cycle = ms / kHalfPeriodMs;
    qreal t = qreal(ms % kHalfPeriodMs) / kHalfPeriodMs;
    if (cycle % 2)
        t = 1 - t;
    return (1 - std::cos(t * M_PI)) / 2;
}

void PulseClock::subscribe(const QObject* lamp)
{
    const bool wasRunning = isRunning();
    m_subscribers.insert(lamp);
    if (!wasRunning && !m_driven) {
        m_elapsed.start();
        // Time resumes from where it stopped, so the phase does not jump.
        m_base = m_time;
        m_timer.start();
    }
}

void PulseClock::unsubscribe(const QObject* lamp)
{
    m_subscribers.remove(lamp);
    if (!isRunning())
        m_timer.stop();
}

void PulseClock::setDriven(bool driven)
{
    m_driven = driven;
    if (driven) {
        m_timer.stop();
    } else if (isRunning()) {
        m_elapsed.start();
        m_base = m_time;
        m_timer.start();
    }
}

void PulseClock::advance(int ms)
{
    setTime(m_time + ms);
}

void PulseClock::setTime(qint64 ms)
{
    m_time = ms;
    m_phase = phaseAt(ms);
    Q_EMIT phaseChanged();
}

} // namespace quorvane
