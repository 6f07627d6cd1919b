#pragma once

namespace quorvane::audio {

/// Real-time scheduling for a thread that renders to a device, so a busy machine does not
/// preempt it mid-block. Asked for where the system grants it (a real-time priority limit,
/// or the right to set one); where it is refused the thread runs on as an ordinary one.
/// Child processes started from the thread do not inherit it.
namespace RealtimeScheduling {

/// The priority asked for: well under the sound server's own, above every ordinary thread.
inline constexpr int kPriority = 10;

/// Makes the calling thread a real-time (FIFO) thread at kPriority, or as high below it as
/// the priority limit allows. True when granted. Not wait-free: call once, when the thread
/// starts rendering.
bool promoteCallingThread();

/// True when the calling thread runs with real-time scheduling.
bool isCallingThreadRealtime();

} // namespace RealtimeScheduling

} // namespace quorvane::audio
