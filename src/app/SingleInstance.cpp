#include "app/SingleInstance.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>

namespace quorvane {

namespace {
const QByteArray kRaise = "raise\n";
/// A client that has not sent the message by then is dropped.
constexpr int kReadTimeoutMs = 2000;
/// How long a second launch keeps trying while the first copy is still starting.
constexpr int kConnectPatienceMs = 5000;
} // namespace

SingleInstance::SingleInstance(const QString& folder, QObject* parent)
    : QObject(parent), m_socketPath(folder + "/org.quorvane.Quorvane.socket"),
      m_lockPath(folder + "/org.quorvane.Quorvane.lock"), m_lock(m_lockPath)
{
    // Never stale by age: only a lock whose process is gone counts as left behind.
    m_lock.setStaleLockTime(0);
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    m_server.setMaxPendingConnections(4);
    connect(&m_server, &QLocalServer::newConnection, this, &SingleInstance::accept);
}

SingleInstance::~SingleInstance()
{
    m_server.close();
}

QString SingleInstance::defaultFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
}

bool SingleInstance::claim()
{
    QDir().mkpath(QFileInfo(m_lockPath).absolutePath());
    // tryLock takes over a lock whose process no longer runs (a crashed copy).
    if (!m_lock.tryLock(0)) {
        if (m_lock.error() == QLockFile::LockFailedError)
            return false;
        qWarning("Could not make the lock file %s; starting without the single-copy check.",
                 qPrintable(m_lockPath));
        return true;
    }
    // We hold the lock, so a socket file still there was left by a copy that crashed.
    QLocalServer::removeServer(m_socketPath);
    if (!m_server.listen(m_socketPath))
        qWarning("Could not listen on %s: %s", qPrintable(m_socketPath), qPrintable(m_server.errorString()));
    return true;
}

bool SingleInstance::askRunningCopyToRaise()
{
    const QDeadlineTimer patience(kConnectPatienceMs);
    do {
        QLocalSocket socket;
        socket.connectToServer(m_socketPath);
        if (socket.waitForConnected(500)) {
            socket.write(kRaise);
            const bool sent = socket.waitForBytesWritten(1000);
            socket.disconnectFromServer();
            if (socket.state() != QLocalSocket::UnconnectedState)
                socket.waitForDisconnected(1000);
            if (sent)
                return true;
        }
        // The running copy holds the lock but may not be listening yet.
        QThread::msleep(100);
    } while (!patience.hasExpired());
    return false;
}

void SingleInstance::accept()
{
    while (QLocalSocket* socket = m_server.nextPendingConnection()) {
        // Bounded: Qt buffers no more than the message's length for this client.
        socket->setReadBufferSize(kRaise.size());
        auto drop = [socket] {
            socket->abort();
            socket->deleteLater();
        };
        connect(socket, &QLocalSocket::readyRead, this, [this, socket, drop] {
            const QByteArray head = socket->peek(kRaise.size());
            if (head == kRaise) {
                drop();
                Q_EMIT raiseRequested();
            } else if (!kRaise.startsWith(head)) {
                drop(); // anything but the one message
            }
        });
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        QTimer::singleShot(kReadTimeoutMs, socket, drop);
    }
}

} // namespace quorvane
