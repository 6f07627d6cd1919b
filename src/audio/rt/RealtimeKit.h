#pragma once

#include <QString>

#include <functional>

#include <sys/types.h>

class QDBusConnection;

namespace quorvane::audio {

/// The desktop's RealtimeKit service on the system bus, which makes a thread real-time for a
/// user who may not set real-time priorities himself (no RLIMIT_RTPRIO). The service grants
/// it only to a process whose RLIMIT_RTTIME is set no higher than the service allows, so
/// that a runaway real-time thread is stopped; asking sets it. The service sets the thread's
/// scheduling itself, with reset-on-fork, so child processes do not inherit it.
///
/// The calls are asynchronous: the thread that asks must run a Qt event loop (the main
/// thread), and is never held while the service thinks it over. The thread being made
/// real-time does nothing meanwhile and renders on as an ordinary one until it is granted.
namespace RealtimeKit {

/// How long each call to the service may take before it counts as refused.
inline constexpr int kTimeoutMs = 1000;

/// `granted`, or why not, in a sentence for the log.
using Answer = std::function<void(bool granted, const QString& why)>;

/// Asks the service on `bus` to make thread `tid` of this process real-time at `priority`,
/// or at the service's highest priority where that is lower. `done` is called on the calling
/// thread once, with the outcome: a refusal, no service and no bus each change nothing.
void makeThreadRealtime(const QDBusConnection& bus, pid_t tid, int priority, Answer done);

} // namespace RealtimeKit

} // namespace quorvane::audio
