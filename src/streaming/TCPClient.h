#pragma once

#include <QByteArray>
#include <QList>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QString>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>

class QThread;

namespace quorvane {

class TCPLink;

/// The errors of this client that are not the network's own.
namespace TCPError {
inline const QString badPort = "Bad port";
inline const QString timeout = "Connection timed out";
inline const QString closed = "Connection closed by the server";
} // namespace TCPError

/// One outgoing byte-stream connection, plain or TLS, for one attempt: connect with a
/// time-out, send without waiting while counting what is still queued, and collect whatever
/// the peer sends. The socket lives on the client's own thread ("radio.tcp.client"); every
/// public function may be called from any other thread. TLS verifies the server's
/// certificate and host name against the system's trust store and ignores no error. The
/// connection has TCP keep-alive on, so a dead route is noticed while nothing is sent too.
class TCPClient {
public:
    TCPClient();
    /// Closes the connection and ends the client's thread. Not from the client's thread.
    ~TCPClient();
    TCPClient(const TCPClient&) = delete;
    TCPClient& operator=(const TCPClient&) = delete;

    /// Blocks the calling thread until the connection is ready (nothing returned) or has
    /// failed (the error's description: TCPError::badPort for a port outside 1…65535,
    /// TCPError::timeout, TCPError::closed when close() came first, or the network's own
    /// text such as "Connection refused"). Called once per client.
    std::optional<QString> connect(const QString& host, int64_t port, bool tls, double timeoutSeconds);

    /// Queues bytes for sending and returns at once; dropped silently once the connection
    /// is over or before it is ready. Any thread (the audio tap thread too).
    void send(const QByteArray& bytes);
    /// Bytes given to send() that the socket has not written yet.
    int64_t pending() const;
    /// Seconds for which bytes have been queued (here or in the system's send buffer)
    /// without the peer acknowledging any; 0 while nothing is queued. A peer that stops
    /// reading shows here as soon as its own receive window is full.
    double secondsWithoutProgress() const;
    /// All unread received bytes, or nothing when fewer than minCount are unread.
    std::optional<QByteArray> takeBytes(int minCount = 1);
    /// True once the connection is over (peer closed, error, close()); never cleared.
    bool isClosed() const;
    /// Ends the connection at once; a connect() still waiting returns TCPError::closed.
    void close();
    /// Blocks until the connection is over or `seconds` pass; true when it is over. Lets the
    /// owner react to a drop at once instead of polling.
    bool waitClosed(double seconds);

    /// Test hook: certificates trusted in addition to the system's store by every client
    /// made afterwards. Only tests call this; no setting reaches it.
    static void setExtraCaCertificatesForTesting(const QList<QSslCertificate>& certificates);
    /// The TLS settings of every stream connection and title update: the system's trust
    /// store (plus the test certificates), peer and host name verified.
    static QSslConfiguration tlsConfiguration();

    /// Received bytes kept unread at most; a peer that talks without end is cut off there.
    static constexpr int kMaxUnread = 1 << 20;

private:
    friend class TCPLink;
    // Called by the link on the client's thread.
    void finishConnect(std::optional<QString> error);
    void received(const QByteArray& bytes);
    void written(int64_t bytes);
    void systemQueue(int64_t unacknowledged, bool progressed);
    void markClosed();

    mutable std::mutex m_lock;
    std::condition_variable m_changed;
    QByteArray m_buffer;
    int64_t m_readPos = 0;
    int64_t m_pending = 0;
    int64_t m_unacknowledged = 0;
    std::chrono::steady_clock::time_point m_progressAt;
    bool m_closed = false;
    bool m_ready = false;
    bool m_connectDone = false;
    std::optional<QString> m_connectError;

    std::unique_ptr<QThread> m_thread;
    TCPLink* m_link = nullptr; // lives on m_thread
};

} // namespace quorvane
