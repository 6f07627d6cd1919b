#include "streaming/StaticServer.h"

#include "streaming/AcknowledgedBytes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QMetaObject>
#include <QStringDecoder>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <mutex>

namespace quorvane {

namespace {
std::mutex g_addressLock;
QHostAddress g_listenAddress = QHostAddress::Any;

QHostAddress listenAddress()
{
    std::lock_guard g(g_addressLock);
    return g_listenAddress;
}

QByteArray mime(const QString& extension)
{
    const QString e = extension.toLower();
    if (e == "html" || e == "htm")
        return "text/html; charset=utf-8";
    if (e == "json")
        return "application/json; charset=utf-8";
    if (e == "txt")
        return "text/plain; charset=utf-8";
    if (e == "xml")
        return "application/xml; charset=utf-8";
    if (e == "css")
        return "text/css";
    if (e == "js")
        return "application/javascript";
    if (e == "png")
        return "image/png";
    if (e == "jpg" || e == "jpeg")
        return "image/jpeg";
    return "application/octet-stream";
}

QByteArray head(const QByteArray& status, const QByteArray& type, qint64 length)
{
    return "HTTP/1.1 " + status + "\r\nContent-Type: " + type +
           "\r\nContent-Length: " + QByteArray::number(length) +
           "\r\nAccess-Control-Allow-Origin: *\r\nCache-Control: no-cache\r\nConnection: close\r\n\r\n";
}

StaticServer::Answer textAnswer(const QByteArray& status, const QByteArray& text, bool headOnly)
{
    StaticServer::Answer a;
    a.status = status;
    a.contentType = "text/plain";
    a.text = text;
    a.headOnly = headOnly;
    return a;
}

std::optional<QString> strictUtf8(const QByteArray& bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}
} // namespace

/// One accepted connection: reads the request line, then sends the answer a chunk at a
/// time as the socket drains. It is closed when its request line is late, or when its peer
/// acknowledges nothing of the answer for a while.
class StaticServerConnection : public QObject {
public:
    StaticServerConnection(QTcpSocket* socket, const QString& root, QObject* parent)
        : QObject(parent), m_socket(socket), m_root(root), m_peer(socket->peerAddress())
    {
        m_socket->setParent(this);
        // Bytes sent after the request line are never read; they must not pile up either.
        m_socket->setReadBufferSize(StaticServer::kMaxRequestBytes);
        m_watchdog.setSingleShot(true);
        QObject::connect(&m_watchdog, &QTimer::timeout, this, &StaticServerConnection::drop);
        m_watchdog.start(StaticServer::kRequestTimeoutMs);
        QObject::connect(&m_progressCheck, &QTimer::timeout, this, &StaticServerConnection::checkProgress);
        QObject::connect(m_socket, &QTcpSocket::disconnected, this, &QObject::deleteLater);
        QObject::connect(m_socket, &QTcpSocket::readyRead, this, &StaticServerConnection::readRequest);
        QObject::connect(m_socket, &QTcpSocket::bytesWritten, this, [this](qint64 n) {
            m_acknowledged.handedToSystem(n);
            sendMore();
        });
    }

    QHostAddress peer() const { return m_peer; }
    /// Open and still without a whole request line: what may give way to a new connection.
    bool waitingForRequest() const { return !m_answered && !m_closing; }
    bool closing() const { return m_closing; }

    void drop()
    {
        m_closing = true;
        m_socket->abort();
        deleteLater();
    }

private:
    void readRequest()
    {
        if (m_answered)
            return;
        m_request += m_socket->read(StaticServer::kMaxRequestBytes - m_request.size());
        // The request line is all that is read; it may come in pieces.
        if (!m_request.contains('\n') && m_request.size() < StaticServer::kMaxRequestBytes)
            return;
        m_answered = true;
        StaticServer::Answer a = StaticServer::answer(m_request, m_root);
        m_request.clear();
        if (a.drop)
            return drop();
        // From here on only bytes the peer acknowledges count as progress: the system takes
        // a good deal from a reader that has stopped, and a slow reader behind a full send
        // buffer takes nothing from Qt for long stretches while it is reading.
        m_watchdog.start(StaticServer::kStallTimeoutMs);
        m_progressCheck.start(kProgressCheckMs);
        if (!a.filePath.isEmpty()) {
            m_file.setFileName(a.filePath);
            if (!m_file.open(QIODevice::ReadOnly))
                a = textAnswer("404 Not Found", "Not found", a.headOnly);
        }
        // The length is the open file's own: the export files are replaced whole, and this
        // handle keeps reading the one that was there at the request.
        const qint64 length = m_file.isOpen() ? m_file.size() : a.text.size();
        m_socket->write(head(a.status, a.contentType, length));
        if (a.headOnly)
            m_file.close();
        else if (m_file.isOpen())
            m_left = length;
        else
            m_socket->write(a.text);
        sendMore();
    }

    void sendMore()
    {
        if (!m_answered || m_closing || m_socket->state() != QAbstractSocket::ConnectedState)
            return;
        while (m_left > 0 && m_socket->bytesToWrite() < StaticServer::kMaxQueuedBytes) {
            const qint64 room = StaticServer::kMaxQueuedBytes - m_socket->bytesToWrite();
            const QByteArray chunk = m_file.read(std::min(m_left, room));
            if (chunk.isEmpty()) {
                // The file shrank or failed under us: the promised length cannot be kept.
                return drop();
            }
            m_left -= chunk.size();
            m_socket->write(chunk);
        }
        if (m_left == 0) {
            m_file.close();
            m_socket->disconnectFromHost();
        }
    }

    void checkProgress()
    {
        const auto s = m_acknowledged.sample(m_socket->socketDescriptor());
        if (s && s->progressed)
            m_watchdog.start(StaticServer::kStallTimeoutMs);
    }

    static constexpr int kProgressCheckMs = 250;

    QTcpSocket* m_socket;
    const QString m_root;
    const QHostAddress m_peer;
    QTimer m_watchdog;
    QTimer m_progressCheck;
    AcknowledgedBytes m_acknowledged;
    QByteArray m_request;
    bool m_answered = false;
    bool m_closing = false;
    QFile m_file;
    qint64 m_left = 0;
};

/// The listener and its connections, on the server's own thread.
class StaticServerWorker : public QTcpServer {
public:
    std::atomic<int> open{0};
    std::atomic<quint16> listeningPort{0};

    std::optional<QString> startListening(quint16 port, const QString& folder)
    {
        stopListening();
        const QString canonical = QFileInfo(folder).canonicalFilePath();
        m_root = canonical.isEmpty() ? QDir::cleanPath(QFileInfo(folder).absoluteFilePath()) : canonical;
        if (!listen(listenAddress(), port))
            return errorString();
        listeningPort = serverPort();
        return std::nullopt;
    }

    void stopListening()
    {
        if (isListening())
            close();
        listeningPort = 0;
    }

protected:
    void incomingConnection(qintptr handle) override
    {
        auto* socket = new QTcpSocket(this);
        if (!socket->setSocketDescriptor(handle)) {
            delete socket;
            return;
        }
        if (!makeRoomFor(socket->peerAddress())) {
            socket->abort();
            socket->deleteLater();
            return;
        }
        ++open;
        auto* connection = new StaticServerConnection(socket, m_root, this);
        m_connections.push_back(connection);
        QObject::connect(connection, &QObject::destroyed, this, [this, connection] {
            m_connections.removeOne(connection);
            --open;
        });
    }

private:
    /// Whether a connection from `peer` may be served, after closing the oldest connection
    /// that has sent no request where that makes the room: first among the peer's own when
    /// it holds its share, then among all when every slot is held. A client that only opens
    /// connections so pushes out its own, and what it holds otherwise gives way to others.
    bool makeRoomFor(const QHostAddress& peer)
    {
        const auto live = [](const StaticServerConnection* c) { return !c->closing(); };
        const auto fromPeer = [&](const StaticServerConnection* c) { return live(c) && c->peer() == peer; };
        if (std::count_if(m_connections.cbegin(), m_connections.cend(), fromPeer) >=
            StaticServer::kMaxConnectionsPerAddress)
            return dropOldestWaiting(fromPeer);
        if (std::count_if(m_connections.cbegin(), m_connections.cend(), live) >=
            StaticServer::kMaxConnections)
            return dropOldestWaiting(live);
        return true;
    }

    template <typename Among> bool dropOldestWaiting(Among among)
    {
        for (StaticServerConnection* c : std::as_const(m_connections))
            if (among(c) && c->waitingForRequest()) {
                c->drop();
                return true;
            }
        return false;
    }

    QString m_root;
    /// The open connections, oldest first.
    QList<StaticServerConnection*> m_connections;
};

StaticServer::Answer StaticServer::answer(const QByteArray& request, const QString& root)
{
    const auto text = strictUtf8(request);
    if (!text || request.isEmpty()) {
        Answer a;
        a.drop = true;
        return a;
    }
    qsizetype end = text->indexOf("\r\n");
    if (end < 0)
        end = text->indexOf('\n');
    const QStringList parts = text->left(end < 0 ? text->size() : end).split(' ', Qt::SkipEmptyParts);
    if (parts.size() < 2 || (parts[0] != "GET" && parts[0] != "HEAD"))
        return textAnswer("405 Method Not Allowed", "Method not allowed", false);
    const bool headOnly = parts[0] == "HEAD";
    const QString& target = parts[1];

    const QByteArray raw = target.left(target.indexOf('?')).toUtf8();
    const auto decoded = strictUtf8(QByteArray::fromPercentEncoding(raw));
    QString path = decoded ? *decoded : QString::fromUtf8(raw);
    if (path == "/")
        path = "/index.html";
    const Answer notFound = textAnswer("404 Not Found", "Not found", headOnly);
    if (!path.startsWith('/') || path.contains(QChar(0)))
        return notFound;
    // The canonical path resolves "..", repeated slashes and symbolic links alike: a file
    // is served only when what it really is lies inside the folder.
    const QFileInfo info(root + path);
    const QString real = info.canonicalFilePath();
    if (real.isEmpty() || !real.startsWith(root + "/") || !info.isFile() || !info.isReadable())
        return notFound;
    Answer a;
    a.status = "200 OK";
    a.contentType = mime(info.suffix());
    a.filePath = real;
    a.headOnly = headOnly;
    return a;
}

void StaticServer::setListenAddressForTesting(const QHostAddress& address)
{
    std::lock_guard g(g_addressLock);
    g_listenAddress = address;
}

StaticServer::StaticServer() : m_thread(std::make_unique<QThread>())
{
    m_thread->setObjectName("radio.static.server");
    m_worker = new StaticServerWorker;
    m_worker->moveToThread(m_thread.get());
    m_thread->start();
}

StaticServer::~StaticServer()
{
    StaticServerWorker* w = m_worker;
    QMetaObject::invokeMethod(
        w, [w] { delete w; }, Qt::BlockingQueuedConnection);
    m_thread->quit();
    m_thread->wait();
}

std::optional<QString> StaticServer::start(quint16 port, const QString& folder)
{
    if (port == 0)
        return kBadPort;
    std::optional<QString> result;
    StaticServerWorker* w = m_worker;
    QMetaObject::invokeMethod(
        w, [&] { result = w->startListening(port, folder); }, Qt::BlockingQueuedConnection);
    return result;
}

void StaticServer::stop()
{
    StaticServerWorker* w = m_worker;
    QMetaObject::invokeMethod(
        w, [w] { w->stopListening(); }, Qt::BlockingQueuedConnection);
}

bool StaticServer::isListening() const
{
    return m_worker->listeningPort.load() != 0;
}

quint16 StaticServer::port() const
{
    return m_worker->listeningPort.load();
}

int StaticServer::openConnections() const
{
    return m_worker->open.load();
}

} // namespace quorvane
