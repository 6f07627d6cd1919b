/*
 * Pending state is held by a zero-interval single-shot timer: request() arms it once, the event
 * loop fires it, and runNow() and cancel() disarm it without a second run.
 */
#include "ui/toolkit/OncePerTurn.h"

#include <utility>

namespace quorvane {

OncePerTurn::OncePerTurn(std::function<void()> work, QObject* parent)
    : QObject(parent), m_work(std::move(work))
{
    m_timer.setSingleShot(true);
    m_timer.setInterval(0);
    connect(&m_timer, &QTimer::timeout, this, [this] { m_work(); });
}

void OncePerTurn::request()
{
    if (!m_timer.isActive())
        m_timer.start();
}

void OncePerTurn::runNow()
{
    if (!m_timer.isActive())
        return;
    m_timer.stop();
    m_work();
}

void OncePerTurn::cancel()
{
    m_timer.stop();
}

} // namespace quorvane
