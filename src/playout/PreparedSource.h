#pragma once

#include "audio/graph/FrameSource.h"

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

namespace quorvane {

class SerialWorker;

/// A player's source made ready on a worker thread ahead of the start that will play it: a
/// file opened, and its first frames read (audio::PrimedSource). Whoever comes first does the
/// work: the worker, or the start itself when it comes before the worker got to it, which then
/// costs what a start without preparation costs. A source given up is freed on the worker,
/// so closing its file never holds up the main thread.
///
/// Thread contract: made, taken and dropped on the main thread; the work runs on the worker's
/// thread, or on the main thread inside a take() that came first.
class PreparedSource {
public:
    using Source = std::unique_ptr<audio::FrameSource>;
    /// Turns `input` (may be null) into the source to play; null when there is none.
    using Work = std::function<Source(Source input)>;

    /// Queues `work` on `worker`, which must outlive what it runs.
    static std::shared_ptr<PreparedSource> start(SerialWorker& worker, Source input, Work work);

    /// The work is done: take() returns at once.
    bool isReady() const;
    /// The source (null when the work gave none), waiting while the worker is at it and doing
    /// the work here when it hasn't begun. Once only; later calls give null.
    Source take();
    /// Gives the source up; the worker frees it (or never makes it).
    void drop();

private:
    enum class State { queued, running, done, over };

    PreparedSource(SerialWorker& worker, Source input, Work work);
    /// The worker's thread.
    void run();
    void freeOnWorker(Source source);

    SerialWorker& m_worker;
    mutable std::mutex m_lock;
    std::condition_variable m_finished;
    State m_state = State::queued;
    bool m_dropped = false;
    Source m_input;
    Work m_work;
    Source m_result;
};

} // namespace quorvane
