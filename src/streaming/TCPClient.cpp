/*
 * Runs one outgoing plain or TLS connection on its own thread and gives other threads a blocking
 * connect, a non-blocking send and a receive buffer. Calls from outside are queued to a link
 * object that owns the socket. The link reports back through private methods of the client, which
 * change the shared state under one mutex and wake waiters through one condition variable. The
 * connect result is settled once, by whichever of success, failure, time-out or close() comes
 * first, and the closed flag is never cleared.
 */
#include "streaming/TCPClient.h"

#include "streaming/AcknowledgedBytes.h"

#include <QMetaObject>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QThread>
#include <QTimer>

#include <chrono>
#include <csignal>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

namespace quorvane {

namespace {
// Keep-alive probes after this many idle seconds, this far apart, this many unanswered
// before the connection counts as dead: about half a minute instead of the system's hours.
constexpr int kKeepAliveIdle = 10;
constexpr int kKeepAliveInterval = 5;
constexpr int kKeepAliveCount = 3;
// How often the system's send queue is looked at for bytes the peer has acknowledged.
constexpr int kProgressCheckMs = 200;

// Called from the connected signal, when the descriptor exists. Without one (-1) the three tuning
// calls are skipped and the system's own timing stays. With them a silent peer is given up after
// about 10 + 3 × 5 = 25 seconds.
void keepAlive(QAbstractSocket& socket)
{
    socket.setSocketOption(QAbstractSocket::KeepAliveOption, 1);
    const auto fd = int(socket.socketDescriptor());
    if (fd < 0)
        return;
    ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPIDLE, &kKeepAliveIdle, sizeof kKeepAliveIdle);
    ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPINTVL, &kKeepAliveInterval, sizeof kKeepAliveInterval);
    ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPCNT, &kKeepAliveCount, sizeof kKeepAliveCount);
}

// Guards g_testCa, which is read wherever a TLS configuration is built, the client threads
// included.
std::mutex g_testCaLock;
QList<QSslCertificate> g_testCa;

QList<QSslCertificate> testCa()
{
    std::lock_guard g(g_testCaLock);
    return g_testCa;
}
} // namespace

/// The socket side of a TCPClient: lives on the client's thread and reports back into it.
class TCPLink : public QObject {
public:
    explicit TCPLink(TCPClient* owner) : m_owner(owner) {}

    void open(const QString& host, quint16 port, bool tls, int timeoutMs)
    {
        // The socket and the timers are made here, not in the constructor, so that they belong to
        // the client's thread, where Qt requires them to be used. As children of the link they are
        // deleted with it.
        m_socket = new QSslSocket(this);
        m_timer = new QTimer(this);
        m_timer->setSingleShot(true);
        QObject::connect(m_timer, &QTimer::timeout, this, [this] {
            if (!m_ready) {
                // Closed before the waiting connect() hears of the time-out, so its caller
                // finds the client closed; the abort's own error then comes too late to
                // replace the time-out.
                m_owner->markClosed();
                m_owner->finishConnect(TCPError::timeout);
                m_socket->abort();
            }
        });
        QObject::connect(m_socket, &QSslSocket::connected, this, [this] { keepAlive(*m_socket); });
        // What reaches the system is counted as it goes on the wire: the ciphertext for TLS.
        if (tls)
            QObject::connect(m_socket, &QSslSocket::encryptedBytesWritten, this,
                             [this](qint64 n) { m_acknowledged.handedToSystem(n); });
        else
            QObject::connect(m_socket, &QSslSocket::bytesWritten, this,
                             [this](qint64 n) { m_acknowledged.handedToSystem(n); });
        m_progress = new QTimer(this);
        QObject::connect(m_progress, &QTimer::timeout, this, &TCPLink::checkProgress);
        // Runs on connected for a plain socket and on encrypted for TLS. Once m_ready is set, a
        // later error no longer counts as a failed connect. The readAll() at the end fetches bytes
        // that came in earlier, whose readyRead was passed over.
        auto ready = [this] {
            m_timer->stop();
            m_progress->start(kProgressCheckMs);
            m_ready = true;
            m_owner->finishConnect(std::nullopt);
            readAll();
        };
        QObject::connect(m_socket, &QSslSocket::readyRead, this, [this] {
            if (m_ready)
                readAll();
        });
        // This signal counts plain bytes even under TLS, the same unit send() adds to m_pending,
        // so the two balance. The ciphertext count goes to m_acknowledged instead.
        QObject::connect(m_socket, &QSslSocket::bytesWritten, this,
                         [this](qint64 n) { m_owner->written(n); });
        QObject::connect(m_socket, &QSslSocket::errorOccurred, this,
                         [this](QAbstractSocket::SocketError) { fail(m_socket->errorString()); });
        QObject::connect(m_socket, &QSslSocket::disconnected, this, [this] { fail(TCPError::closed); });
        if (tls) {
            m_socket->setSslConfiguration(TCPClient::tlsConfiguration());
            // Any certificate or host name problem fails the handshake: no error is ignored.
            QObject::connect(m_socket, &QSslSocket::sslErrors, this, [this](const QList<QSslError>& errors) {
                // finishConnect() keeps the first error, so this text is what connect() returns
                // even if the socket reports more errors afterwards.
                fail(errors.isEmpty() ? m_socket->errorString() : errors.first().errorString());
            });
            QObject::connect(m_socket, &QSslSocket::encrypted, this, ready);
            m_socket->connectToHostEncrypted(host, port);
        } else {
            QObject::connect(m_socket, &QSslSocket::connected, this, ready);
            m_socket->connectToHost(host, port);
        }
        // One time-out spans the whole way to readiness, with TLS the handshake too, because the
        // timer is stopped by ready or fail() and not by the TCP connection alone.
        m_timer->start(timeoutMs);
    }

    // Bytes that get here after the connection has ended are reported as written, so that they do
    // not stay in m_pending for good.
    void write(const QByteArray& bytes)
    {
        if (m_socket && m_ready && m_socket->state() == QAbstractSocket::ConnectedState)
            m_socket->write(bytes);
        else
            m_owner->written(bytes.size());
    }

    void shut()
    {
        if (m_socket)
            m_socket->abort();
        // Needed when the socket was never opened or connected, as abort() then emits no
        // disconnected signal. After one that did, a second fail() changes nothing.
        fail(TCPError::closed);
    }

private:
    void readAll()
    {
        const QByteArray bytes = m_socket->readAll();
        if (!bytes.isEmpty())
            m_owner->received(bytes);
    }

    /// Bytes the peer has acknowledged are what counts as progress: the system's buffers
    /// take a good deal from a peer that has stopped reading before anything backs up here.
    void checkProgress()
    {
        if (const auto s = m_acknowledged.sample(m_socket->socketDescriptor()))
            m_owner->systemQueue(s->unacknowledged, s->progressed);
    }

    // The common end for errors, disconnects and shut(). The timers are null when shut() runs
    // before open(). m_ready stays as it is, so a drop after a good connect closes the client but
    // leaves the connect result alone.
    void fail(const QString& error)
    {
        if (m_progress)
            m_progress->stop();
        if (m_timer)
            m_timer->stop();
        m_owner->markClosed();
        if (!m_ready)
            m_owner->finishConnect(error);
    }

    TCPClient* m_owner;
    QSslSocket* m_socket = nullptr;
    QTimer* m_timer = nullptr;
    QTimer* m_progress = nullptr;
    AcknowledgedBytes m_acknowledged;
    bool m_ready = false;
};

TCPClient::TCPClient() : m_thread(std::make_unique<QThread>())
{
    // Qt writes with MSG_NOSIGNAL already; this keeps any other write to a dead peer from
    // killing the station as well.
    static const bool ignored = (std::signal(SIGPIPE, SIG_IGN), true);
    (void)ignored;
    m_thread->setObjectName("radio.tcp.client");
    // The client is passed as a plain owner pointer. The link has no QObject parent, since
    // moveToThread() refuses an object with one, so the destructor must delete it.
    m_link = new TCPLink(this);
    m_link->moveToThread(m_thread.get());
    m_thread->start();
}

TCPClient::~TCPClient()
{
    TCPLink* link = m_link;
    // Waits until the link is shut and deleted on its own thread, so no callback can reach this
    // client once its members are gone. The thread must still be running its event loop here,
    // hence quit() comes after.
    QMetaObject::invokeMethod(
        link,
        [link] {
            link->shut();
            delete link;
        },
        Qt::BlockingQueuedConnection);
    m_thread->quit();
    m_thread->wait();
}

std::optional<QString> TCPClient::connect(const QString& host, int64_t port, bool tls, double timeoutSeconds)
{
    if (port < 1 || port > 65535)
        return TCPError::badPort;
    {
        std::lock_guard g(m_lock);
        if (m_closed)
            return TCPError::closed;
    }
    const int timeoutMs = int(std::max(1.0, timeoutSeconds * 1000));
    TCPLink* link = m_link;
    QMetaObject::invokeMethod(
        link, [link, host, port, tls, timeoutMs] { link->open(host, quint16(port), tls, timeoutMs); },
        Qt::QueuedConnection);
    std::unique_lock g(m_lock);
    // This wait has no limit of its own: it relies on ready, fail(), the link's timer or close()
    // to set m_connectDone.
    m_changed.wait(g, [this] { return m_connectDone; });
    return m_connectError;
}

void TCPClient::finishConnect(std::optional<QString> error)
{
    std::lock_guard g(m_lock);
    if (m_connectDone)
        return;
    m_connectDone = true;
    m_connectError = error;
    m_ready = !error;
    m_changed.notify_all();
}

void TCPClient::send(const QByteArray& bytes)
{
    if (bytes.isEmpty())
        return;
    {
        std::lock_guard g(m_lock);
        if (m_closed || !m_ready)
            return;
        // Restarts the clock when nothing was outstanding. Without this, the first send after 60
        // quiet seconds would at once read as 60 seconds without progress.
        if (m_pending == 0 && m_unacknowledged == 0)
            m_progressAt = std::chrono::steady_clock::now();
        // Counted before the bytes are handed over, so that written() cannot run first and have
        // its subtraction lost in the clamp at zero.
        m_pending += bytes.size();
    }
    TCPLink* link = m_link;
    QMetaObject::invokeMethod(
        link, [link, bytes] { link->write(bytes); }, Qt::QueuedConnection);
}

int64_t TCPClient::pending() const
{
    std::lock_guard g(m_lock);
    return m_pending;
}

double TCPClient::secondsWithoutProgress() const
{
    std::lock_guard g(m_lock);
    if (m_pending == 0 && m_unacknowledged == 0)
        return 0;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - m_progressAt).count();
}

void TCPClient::written(int64_t bytes)
{
    std::lock_guard g(m_lock);
    m_pending = std::max<int64_t>(0, m_pending - bytes);
}

void TCPClient::systemQueue(int64_t unacknowledged, bool progressed)
{
    std::lock_guard g(m_lock);
    // The clock also moves while nothing was outstanding before this sample, so idle time is not
    // taken for a stall.
    if (progressed || (m_unacknowledged == 0 && m_pending == 0))
        m_progressAt = std::chrono::steady_clock::now();
    m_unacknowledged = unacknowledged;
}

void TCPClient::received(const QByteArray& bytes)
{
    std::lock_guard g(m_lock);
    // Bytes already taken are cut from the front in large steps, which saves moving the buffer on
    // every read.
    if (m_readPos > 1000000) {
        m_buffer.remove(0, m_readPos);
        m_readPos = 0;
    }
    // What does not fit is dropped: with 1,048,000 bytes unread, 576 of a 1,000-byte chunk are
    // kept.
    const int64_t room = kMaxUnread - (m_buffer.size() - m_readPos);
    if (room > 0)
        m_buffer.append(bytes.left(room));
}

std::optional<QByteArray> TCPClient::takeBytes(int minCount)
{
    std::lock_guard g(m_lock);
    const int64_t unread = m_buffer.size() - m_readPos;
    // An empty buffer gives nothing, even for a minCount of 0.
    if (unread < minCount || unread == 0)
        return std::nullopt;
    QByteArray out = m_buffer.mid(m_readPos);
    m_readPos = m_buffer.size();
    return out;
}

bool TCPClient::isClosed() const
{
    std::lock_guard g(m_lock);
    return m_closed;
}

void TCPClient::markClosed()
{
    std::lock_guard g(m_lock);
    m_closed = true;
    m_changed.notify_all();
}

void TCPClient::close()
{
    {
        std::lock_guard g(m_lock);
        if (m_closed && m_connectDone)
            return;
        // The state is settled here rather than in shut(), so a waiting connect() returns without
        // depending on the client's thread.
        m_closed = true;
        if (!m_connectDone) {
            m_connectDone = true;
            m_connectError = TCPError::closed;
        }
        m_changed.notify_all();
    }
    TCPLink* link = m_link;
    QMetaObject::invokeMethod(
        link, [link] { link->shut(); }, Qt::QueuedConnection);
}

bool TCPClient::waitClosed(double seconds)
{
    std::unique_lock g(m_lock);
    return m_changed.wait_for(g, std::chrono::duration<double>(seconds), [this] { return m_closed; });
}

QSslConfiguration TCPClient::tlsConfiguration()
{
    QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
    conf.setPeerVerifyMode(QSslSocket::VerifyPeer);
    const QList<QSslCertificate> extra = testCa();
    if (!extra.isEmpty())
        conf.addCaCertificates(extra);
    return conf;
}

void TCPClient::setExtraCaCertificatesForTesting(const QList<QSslCertificate>& certificates)
{
    std::lock_guard g(g_testCaLock);
    g_testCa = certificates;
}

} // namespace quorvane
