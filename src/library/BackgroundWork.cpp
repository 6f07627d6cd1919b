#include "library/BackgroundWork.h"

#include <QThread>
#include <QThreadPool>

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace quorvane::BackgroundWork {

namespace {

// Linux gives ordinary threads no priority levels of their own; a thread's nice value is what
// the scheduler weighs, so each worker lowers its own once.
void lowerOwnPriority()
{
    thread_local bool lowered = false;
    if (lowered)
        return;
    lowered = true;
    setpriority(PRIO_PROCESS, id_t(syscall(SYS_gettid)), 10);
}

} // namespace

QThreadPool& pool()
{
    static QThreadPool* workers = [] {
        auto* p = new QThreadPool;
        p->setMaxThreadCount(std::max(1, QThread::idealThreadCount()));
        p->setExpiryTimeout(30'000);
        return p;
    }();
    return *workers;
}

namespace {

QThreadPool& urgentPool()
{
    // Few jobs, and short ones: two workers are enough. Started from the main thread, their
    // threads keep its priority.
    static QThreadPool* workers = [] {
        auto* p = new QThreadPool;
        p->setMaxThreadCount(2);
        p->setExpiryTimeout(30'000);
        return p;
    }();
    return *workers;
}

} // namespace

void run(std::function<void()> job)
{
    pool().start([job = std::move(job)] {
        lowerOwnPriority();
        job();
    });
}

void runUrgent(std::function<void()> job)
{
    urgentPool().start(std::move(job));
}

} // namespace quorvane::BackgroundWork
