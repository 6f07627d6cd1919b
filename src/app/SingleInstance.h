#pragma once

#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <QString>

namespace quorvane {

/// Keeps the program to one running copy per user. The first launch takes a lock file and
/// listens on a local socket, both in the user's runtime folder ($XDG_RUNTIME_DIR) and the
/// socket open to this user only; a later launch finds the lock held, sends the one message
/// "raise" and exits. A lock or socket left behind by a copy that crashed is taken over.
/// The server reads at most a few bytes per connection and drops anything but that
/// message. Main thread.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    /// Lock and socket live in `folder` (by default the user's runtime folder).
    explicit SingleInstance(const QString& folder = defaultFolder(), QObject* parent = nullptr);
    ~SingleInstance() override;

    /// The user's runtime folder.
    static QString defaultFolder();

    /// True when this process is the one copy (it holds the lock and listens), or when no
    /// lock can be made at all, so that the station still starts. False when another copy
    /// holds the lock.
    bool claim();

    /// Asks the copy that holds the lock to raise its window, retrying briefly while it is
    /// still starting; true when the message was delivered.
    bool askRunningCopyToRaise();

    QString socketPath() const { return m_socketPath; }
    QString lockPath() const { return m_lockPath; }

Q_SIGNALS:
    /// A second launch asked for the window.
    void raiseRequested();

private:
    void accept();

    const QString m_socketPath;
    const QString m_lockPath;
    QLockFile m_lock;
    QLocalServer m_server;
};

} // namespace quorvane
