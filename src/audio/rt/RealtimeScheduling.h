#pragma once

#include <QString>

#include <functional>

namespace quorvane::audio {

/// Real-time scheduling for a thread that renders to a device, so a busy machine does not
/// preempt it mid-block. Asked for where the system grants it: directly where this user may
/// (a real-time priority limit, or the right to set one), else from the desktop's RealtimeKit
/// service. Where both refuse, the thread runs on as an ordinary one. Child processes started
/// from the thread do not inherit it.
namespace RealtimeScheduling {

/// The priority asked for: well under the sound server's own, above every ordinary thread.
inline constexpr int kPriority = 10;
/// The priority of the threads that feed a render thread (a player's decode-ahead reader):
/// below the render thread's, so a reader never holds up a block, and above every ordinary
/// thread, so a busy machine cannot starve the ring the render thread plays from.
inline constexpr int kFeederPriority = kPriority / 2;

/// The ways tried, in this order. The program tries both; the tests pick one.
struct Ways {
    bool direct = true;
    bool realtimeKit = true;
};

enum class Outcome {
    Granted,
    /// Refused directly, and RealtimeKit is being asked: its answer comes later.
    Asked,
    Refused,
};

/// Makes the calling thread a real-time (FIFO) thread at kPriority, or as high below it as
/// the priority limit allows. Where that is refused, hands the thread's id to the main
/// thread, which asks RealtimeKit (needs the application object; the calling thread never
/// waits for the service, whose first answer is reported once in the log). Not wait-free:
/// call once, when the thread starts rendering.
Outcome promoteCallingThread(Ways ways = {});

/// Makes the calling thread a real-time (FIFO) thread below the render threads, where a
/// render thread of this process was granted real-time scheduling directly and the priority
/// limit leaves room under its priority; true when it did. Asks nobody and tells nobody: a
/// refused feeder runs on as an ordinary thread, and the render thread's own refusal is what
/// the operator hears of. Not wait-free: call once, when the thread starts.
bool promoteFeederThread();

/// What grants real-time scheduling to an ordinary user on this system, in a sentence for the
/// operator.
QString howToGrant();

/// `refused` is called on the main thread (within a quarter of a second) the first time after
/// this call that a thread is refused every way it asked (the direct way, then RealtimeKit
/// where that was asked too), so the operator is told once and not by every render thread.
/// Main thread.
void setRefusalHandler(std::function<void()> refused);

/// True when the calling thread runs with real-time scheduling.
bool isCallingThreadRealtime();

} // namespace RealtimeScheduling

} // namespace quorvane::audio
