/*
 * Runs a piece of work once, either on the worker or inside take(), and hands its result over
 * once. The state under m_lock decides who acts: run() and take() each claim queued work by
 * changing the state, and drop() can cancel it the same way. The work itself runs with the lock
 * released, so a drop() during it only leaves a mark for run() to find.
 */
#include "playout/PreparedSource.h"

#include "playout/SerialWorker.h"

namespace quorvane {

std::shared_ptr<PreparedSource> PreparedSource::start(SerialWorker& worker, Source input, Work work)
{
    std::shared_ptr<PreparedSource> prepared(new PreparedSource(worker, std::move(input), std::move(work)));
    // The job shares ownership, so the object outlives run() even if the caller lets go of it
    // first.
    worker.post([prepared] { prepared->run(); });
    return prepared;
}

PreparedSource::PreparedSource(SerialWorker& worker, Source input, Work work)
    : m_worker(worker), m_input(std::move(input)), m_work(std::move(work))
{}

void PreparedSource::run()
{
    Source input;
    {
        std::lock_guard guard(m_lock);
        if (m_state != State::queued)
            return;
        m_state = State::running;
        input = std::move(m_input);
    }
    Source result = m_work(std::move(input));
    Source unwanted;
    {
        std::lock_guard guard(m_lock);
        if (m_dropped) {
            // Leaving `running` without reaching `done` makes a waiting take() return null.
            m_state = State::over;
            unwanted = std::move(result);
        } else {
            m_result = std::move(result);
            m_state = State::done;
        }
    }
    m_finished.notify_all();
    // A source given up while it was made goes here, on the worker, outside the lock.
}

bool PreparedSource::isReady() const
{
    std::lock_guard guard(m_lock);
    return m_state == State::done;
}

PreparedSource::Source PreparedSource::take()
{
    std::unique_lock guard(m_lock);
    // Marking it over under the lock makes the queued run() return without working, so the input
    // is never used twice.
    if (m_state == State::queued) {
        m_state = State::over;
        Source input = std::move(m_input);
        Work work = std::move(m_work);
        guard.unlock();
        return work(std::move(input));
    }
    // The wait releases the lock, which run() needs to store its result.
    m_finished.wait(guard, [this] { return m_state != State::running; });
    if (m_state != State::done)
        return nullptr;
    m_state = State::over;
    return std::move(m_result);
}

void PreparedSource::drop()
{
    std::unique_lock guard(m_lock);
    switch (m_state) {
    case State::queued: {
        m_state = State::over;
        Source input = std::move(m_input);
        // The job still queued keeps this object alive, so what the work captured is let go now
        // and not when the worker gets there.
        m_work = nullptr;
        guard.unlock();
        freeOnWorker(std::move(input));
        break;
    }
    case State::running:
        m_dropped = true;
        break;
    case State::done: {
        m_state = State::over;
        Source result = std::move(m_result);
        guard.unlock();
        freeOnWorker(std::move(result));
        break;
    }
    case State::over:
        break;
    }
}

void PreparedSource::freeOnWorker(Source source)
{
    if (!source)
        return;
    // std::function needs a copyable callable, which a lambda holding a unique_ptr is not, hence
    // the shared_ptr.
    std::shared_ptr<audio::FrameSource> unwanted(std::move(source));
    m_worker.post([unwanted]() mutable { unwanted.reset(); });
}

} // namespace quorvane
