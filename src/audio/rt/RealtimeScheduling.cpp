#include "audio/rt/RealtimeScheduling.h"

#include "audio/rt/RealtimeKit.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QTimer>

#include <algorithm>
#include <atomic>

#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

namespace quorvane::audio::RealtimeScheduling {

namespace {

/// Main thread.
std::function<void()>& refusalHandler()
{
    static std::function<void()> handler;
    return handler;
}

/// Set when the handler has been told; cleared when a new handler is set.
std::atomic<bool> refusalTold{false};
/// Raised by a refused thread, taken by the main thread's look.
std::atomic<bool> refusalPending{false};

/// Any thread, wait-free: a refused render thread only raises a flag, so it allocates nothing
/// and posts nothing from the thread that is about to render.
void reportRefusal()
{
    refusalPending.store(true, std::memory_order_release);
}

/// Main thread: tells the handler of a refusal raised since the last look, once.
void deliverRefusal()
{
    if (refusalPending.exchange(false, std::memory_order_acq_rel) && refusalHandler() &&
        !refusalTold.exchange(true))
        refusalHandler()();
}

/// How often the main thread looks for a refusal: soon enough for a status line.
constexpr int kRefusalLookMs = 250;

/// The priority a render thread was last granted directly (0: none was), which the feeders
/// stay below.
std::atomic<int> renderPriorityGranted{0};

/// The calling thread alone (pid 0) becomes a FIFO thread at `priority`.
bool setFifo(int priority)
{
    sched_param param{};
    param.sched_priority = priority;
    return sched_setscheduler(0, SCHED_FIFO | SCHED_RESET_ON_FORK, &param) == 0;
}

bool promoteDirectly()
{
    int priority = kPriority;
    // Without the right to raise priorities the limit is what may be asked for; with it (a
    // service with CAP_SYS_NICE) the limit is usually 0 and the request still succeeds.
    rlimit limit{};
    if (getrlimit(RLIMIT_RTPRIO, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur > 0)
        priority = std::min<int>(priority, int(limit.rlim_cur));
    if (!setFifo(priority))
        return false;
    renderPriorityGranted.store(priority, std::memory_order_relaxed);
    return true;
}

/// Main thread.
void askRealtimeKit(pid_t tid)
{
    RealtimeKit::makeThreadRealtime(
        QDBusConnection::systemBus(), tid, kPriority, [](bool granted, const QString& why) {
            // Every render thread asks; the log says once how it went.
            static std::atomic<bool> reported{false};
            if (!granted)
                reportRefusal();
            if (reported.exchange(true))
                return;
            if (granted)
                qInfo("Real-time scheduling for the render thread granted by RealtimeKit.");
            else
                qInfo("Real-time scheduling for the render thread refused (%s); it renders as an ordinary "
                      "thread.",
                      qPrintable(why));
        });
}

} // namespace

Outcome promoteCallingThread(Ways ways)
{
    if (ways.direct && promoteDirectly())
        return Outcome::Granted;
    QCoreApplication* app = QCoreApplication::instance();
    if (!ways.realtimeKit || !app) {
        reportRefusal();
        return Outcome::Refused;
    }
    // The service can take its time: the main thread asks for this thread, which renders on
    // meanwhile.
    const pid_t tid = gettid();
    QMetaObject::invokeMethod(
        app, [tid] { askRealtimeKit(tid); }, Qt::QueuedConnection);
    return Outcome::Asked;
}

bool promoteFeederThread()
{
    const int priority = std::min(kFeederPriority, renderPriorityGranted.load(std::memory_order_relaxed) - 1);
    return priority >= 1 && setFifo(priority);
}

QString howToGrant()
{
    return QStringLiteral("Add your user to the audio group with a real-time priority limit (rtprio in "
                          "/etc/security/limits.d), or install RealtimeKit (rtkit).");
}

void setRefusalHandler(std::function<void()> refused)
{
    refusalHandler() = std::move(refused);
    refusalTold.store(false);
    static QTimer* look = nullptr;
    if (!look && QCoreApplication::instance()) {
        look = new QTimer(QCoreApplication::instance());
        look->setInterval(kRefusalLookMs);
        QObject::connect(look, &QTimer::timeout, &deliverRefusal);
        look->start();
    }
}

bool isCallingThreadRealtime()
{
    const int policy = sched_getscheduler(0) & ~SCHED_RESET_ON_FORK;
    return policy == SCHED_FIFO || policy == SCHED_RR;
}

} // namespace quorvane::audio::RealtimeScheduling
