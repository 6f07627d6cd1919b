/*
 * Asks the service to make a thread real-time through a chain of three asynchronous D-Bus calls:
 * read the highest priority, read the CPU time limit, then send the request. Each reply handler
 * starts the next call, so the handlers carry their own copies of the bus, thread id and callback.
 * A reply that cannot be used ends the chain by calling the callback with the reason.
 */
#include "audio/rt/RealtimeKit.h"

#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>

#include <algorithm>
#include <cstring>
#include <optional>

#include <cerrno>
#include <sys/resource.h>
#include <unistd.h>

namespace quorvane::audio::RealtimeKit {

namespace {

const QString kService = QStringLiteral("org.freedesktop.RealtimeKit1");
const QString kPath = QStringLiteral("/org/freedesktop/RealtimeKit1");
const QString kInterface = QStringLiteral("org.freedesktop.RealtimeKit1");

/// Calls `then` with the reply to `call` on the calling thread, once it has come (an error
/// reply when the call failed or timed out).
void whenAnswered(const QDBusPendingCall& call, std::function<void(const QDBusMessage&)> then)
{
    // The watcher has no parent, so it must free itself; deleteLater only queues the deletion,
    // which keeps the watcher valid while `then` gets the reply inside the watcher's own signal.
    auto* watcher = new QDBusPendingCallWatcher(call);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [then = std::move(then)](QDBusPendingCallWatcher* w) {
                         w->deleteLater();
                         then(w->reply());
                     });
}

QDBusPendingCall getProperty(const QDBusConnection& bus, const QString& name)
{
    QDBusMessage call = QDBusMessage::createMethodCall(
        kService, kPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    call << kInterface << name;
    return bus.asyncCall(call, kTimeoutMs);
}

/// The whole number a property read answered, if it did.
std::optional<qlonglong> number(const QDBusMessage& reply)
{
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return std::nullopt;
    bool ok = false;
    // Get wraps the value in a D-Bus variant, so it is unwrapped first; toLongLong then takes
    // whichever integer width came.
    const qlonglong value = qvariant_cast<QDBusVariant>(reply.arguments().first()).variant().toLongLong(&ok);
    return ok ? std::optional(value) : std::nullopt;
}

QString refusal(const QDBusMessage& reply)
{
    // Also reached by a reply that was no error but held no usable number.
    if (reply.type() != QDBusMessage::ErrorMessage)
        return QStringLiteral("the service gave an answer it should not");
    return reply.errorMessage().isEmpty() ? reply.errorName() : reply.errorMessage();
}

/// Caps this process's real-time CPU time between blocking calls at `usec`, as the service
/// requires before it grants anything; a limit already lower stays.
bool limitRealtimeCpu(qlonglong usec, QString* why)
{
    rlimit limit{};
    if (getrlimit(RLIMIT_RTTIME, &limit) == 0) {
        const rlim_t most = rlim_t(usec);
        // The hard limit comes down first because setrlimit rejects a soft limit above it. With
        // `usec` 200000, two unlimited values both become 200000, while hard 100000 and soft 50000
        // stay as they are.
        if (limit.rlim_max == RLIM_INFINITY || limit.rlim_max > most)
            limit.rlim_max = most;
        if (limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur > limit.rlim_max)
            limit.rlim_cur = limit.rlim_max;
        if (setrlimit(RLIMIT_RTTIME, &limit) == 0)
            return true;
    }
    *why = QStringLiteral("RLIMIT_RTTIME could not be set: %1")
               .arg(QString::fromLocal8Bit(std::strerror(errno)));
    return false;
}

} // namespace

void makeThreadRealtime(const QDBusConnection& bus, pid_t tid, int priority, Answer done)
{
    // Without a bus, `done` runs before this function returns, not later from the event loop.
    if (!bus.isConnected()) {
        done(false, QStringLiteral("no system bus (%1)").arg(bus.lastError().message()));
        return;
    }
    // Each step waits for the one before: the priority the service allows, the CPU limit it
    // asks for, and then the request itself.
    whenAnswered(getProperty(bus, QStringLiteral("MaxRealtimePriority")), [=](const QDBusMessage& reply) {
        const std::optional<qlonglong> highest = number(reply);
        if (!highest)
            return done(false, refusal(reply));
        if (*highest < 1)
            return done(false, QStringLiteral("the service allows no real-time priority"));
        // A wish of 10 stays 10 under a maximum of 20 and becomes 5 under a maximum of 5.
        const uint asked = uint(std::min<qlonglong>(priority, *highest));
        whenAnswered(getProperty(bus, QStringLiteral("RTTimeUSecMax")), [=](const QDBusMessage& reply) {
            const std::optional<qlonglong> usec = number(reply);
            if (!usec)
                return done(false, refusal(reply));
            QString why;
            // A value below 1 skips the limit call and leaves `why` empty, which selects the
            // message below.
            if (*usec < 1 || !limitRealtimeCpu(*usec, &why))
                return done(false,
                            why.isEmpty() ? QStringLiteral("the service allows no real-time CPU time") : why);
            QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface,
                                                               QStringLiteral("MakeThreadRealtimeWithPID"));
            // The casts fix the D-Bus signature: two unsigned 64-bit ids, then an unsigned 32-bit
            // priority.
            call << qulonglong(getpid()) << qulonglong(tid) << asked;
            whenAnswered(bus.asyncCall(call, kTimeoutMs), [=](const QDBusMessage& reply) {
                if (reply.type() == QDBusMessage::ReplyMessage)
                    done(true, {});
                else
                    done(false, refusal(reply));
            });
        });
    });
}

} // namespace quorvane::audio::RealtimeKit
