#pragma once

#include <functional>

class QThreadPool;

namespace quorvane {

/// The library's worker threads for imports, re-scans and folder walks: one per core, each
/// at a lowered scheduling priority, so that a long import never competes with the main
/// thread's tick or the audio threads.
namespace BackgroundWork {

QThreadPool& pool();

/// Runs `job` on one of the workers. The job must not touch a store: it hands its results to
/// the main thread with a queued call.
void run(std::function<void()> job);

/// Runs `job` on a worker that keeps the ordinary priority, for work the main thread or the
/// operator waits for: at a lowered priority a busy machine leaves it behind every other thread,
/// and whoever waits with it.
void runUrgent(std::function<void()> job);

} // namespace BackgroundWork

} // namespace quorvane
