/*
 * Joins a run of schedule() calls into one call of m_write, made by flush() from the timer, a
 * direct call or the application's quit signal.
 */
#include "core/DelayedWrite.h"

#include <QCoreApplication>

namespace quorvane {

DelayedWrite::DelayedWrite(int delayMs, std::function<void()> write, QObject* parent)
    : QObject(parent), m_write(std::move(write))
{
    m_timer.setSingleShot(true);
    m_timer.setInterval(delayMs);
    connect(&m_timer, &QTimer::timeout, this, &DelayedWrite::flush);
    if (QCoreApplication* app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, &DelayedWrite::flush);
}

void DelayedWrite::schedule()
{
    // The running timer is not restarted, so steady changes can't keep putting the write off.
    if (m_pending)
        return;
    m_pending = true;
    m_timer.start();
}

void DelayedWrite::flush()
{
    if (!m_pending)
        return;
    // Cleared before m_write runs, so a schedule() made during the write starts a new delay.
    m_pending = false;
    m_timer.stop();
    m_write();
}

} // namespace quorvane
