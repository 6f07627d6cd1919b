#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace quorvane {

/// One thread that runs jobs one after another, in the order they came: the reading ahead
/// for starts and the freeing of what a start no longer needs, away from the main and render
/// threads. Its own thread, lock and condition rather than a Qt pool, so that the thread
/// checker sees every hand-over between the main thread and the job.
///
/// Thread contract: post() from any thread but the render thread (it allocates and locks);
/// the destructor runs what is still queued, then joins the thread.
class SerialWorker {
public:
    /// `name` (at most 15 characters) names the thread for the system's tools.
    explicit SerialWorker(const char* name);
    ~SerialWorker();
    SerialWorker(const SerialWorker&) = delete;
    SerialWorker& operator=(const SerialWorker&) = delete;

    void post(std::function<void()> job);

private:
    void run();

    std::mutex m_lock;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_jobs;
    bool m_quit = false;
    std::thread m_thread;
};

} // namespace quorvane
