/*
 * Turns failures of the settings files into texts for the operator, from whichever thread they
 * occur on. noteWrite() and noteKeptAside() word the text and pass it to deliver(), which either
 * holds it or queues it to the application's thread. showThrough() sets the target and sends the
 * held texts through deliver() again. These entry points share one State, guarded by its mutex.
 */
#include "core/SettingsNotices.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMutex>
#include <QPointer>

#include <set>
#include <vector>

namespace quorvane::SettingsNotices {

namespace {

struct State {
    QMutex mutex;
    /// Files whose last write failed and was said.
    std::set<QString> failing;
    /// Said before there was a target.
    std::vector<QString> held;
    QPointer<QObject> context;
    std::function<void(const QString&)> show;
    // Stays true once a target was set: after the context is gone, new texts are queued and then
    // dropped, not held.
    bool hasTarget = false;
};

State& state()
{
    static State s;
    return s;
}

/// Caller holds the state's lock.
void deliver(State& s, const QString& text)
{
    // The application object receives the queued call; without one the text stays in held until a
    // later showThrough() call, even if a target is set.
    QCoreApplication* app = QCoreApplication::instance();
    if (!s.hasTarget || !app) {
        s.held.push_back(text);
        return;
    }
    // Queued to the application, which outlives the target: the target is checked there.
    QMetaObject::invokeMethod(
        app,
        [context = s.context, show = s.show, text] {
            if (context)
                show(text);
        },
        Qt::QueuedConnection);
}

QString fileName(const QString& path)
{
    return QFileInfo(path).fileName();
}

} // namespace

void noteWrite(const QString& path, const std::optional<QString>& failure)
{
    State& s = state();
    QMutexLocker lock(&s.mutex);
    if (!failure) {
        s.failing.erase(path);
        return;
    }
    if (!s.failing.insert(path).second)
        return;
    deliver(s,
            QStringLiteral("Settings not saved: couldn't write %1 (%2). The changes hold until the program "
                           "quits; free some disk space or make the folder writable.")
                .arg(fileName(path), *failure));
}

void noteKeptAside(const QString& path, const QString& aside, const QString& why)
{
    State& s = state();
    QMutexLocker lock(&s.mutex);
    if (aside.isEmpty())
        deliver(s,
                QStringLiteral("The settings file %1 %2 and could not be moved aside; the defaults are used.")
                    .arg(fileName(path), why));
    else
        deliver(s, QStringLiteral("The settings file %1 %2; it was kept as %3 and the defaults are used.")
                       .arg(fileName(path), why, fileName(aside)));
}

void showThrough(QObject* context, std::function<void(const QString&)> show)
{
    State& s = state();
    QMutexLocker lock(&s.mutex);
    s.context = context;
    s.show = std::move(show);
    s.hasTarget = true;
    std::vector<QString> held;
    // Emptied before the loop, since deliver() appends to s.held again while there is no
    // application.
    held.swap(s.held);
    for (const QString& text : held)
        deliver(s, text);
}

} // namespace quorvane::SettingsNotices
