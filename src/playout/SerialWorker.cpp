/*
 * Runs posted jobs one at a time, in posting order, on a single thread that sleeps while the queue
 * is empty.
 */
#include "playout/SerialWorker.h"

#include <pthread.h>

namespace quorvane {

SerialWorker::SerialWorker(const char* name)
{
    m_thread = std::thread([this] { run(); });
    pthread_setname_np(m_thread.native_handle(), name);
}

SerialWorker::~SerialWorker()
{
    {
        std::lock_guard guard(m_lock);
        m_quit = true;
    }
    m_wake.notify_one();
    m_thread.join();
}

void SerialWorker::post(std::function<void()> job)
{
    {
        std::lock_guard guard(m_lock);
        m_jobs.push_back(std::move(job));
    }
    m_wake.notify_one();
}

void SerialWorker::run()
{
    std::unique_lock guard(m_lock);
    for (;;) {
        m_wake.wait(guard, [this] { return m_quit || !m_jobs.empty(); });
        // Quitting counts only once the queue is empty, so the destructor waits until the jobs
        // already posted have run.
        if (m_jobs.empty())
            return;
        std::function<void()> job = std::move(m_jobs.front());
        m_jobs.pop_front();
        // Unlocked so that others can post meanwhile, and the job itself can post without
        // deadlocking.
        guard.unlock();
        job();
        // Whatever the job held goes here too, not under the lock.
        job = nullptr;
        guard.lock();
    }
}

} // namespace quorvane
