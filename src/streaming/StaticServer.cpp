#include "streaming/StaticServer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMetaObject>
#include <QStringDecoder>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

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

QByteArray answer(const QByteArray& status, const QByteArray& type, const QByteArray& body, bool head)
{
    QByteArray out =
        "HTTP/1.1 " + status + "\r\nContent-Type: " + type +
        "\r\nContent-Length: " + QByteArray::number(body.size()) +
        "\r\nAccess-Control-Allow-Origin: *\r\nCache-Control: no-cache\r\nConnection: close\r\n\r\n";
    if (!head)
        out += body;
    return out;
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
        if (open.load() >= StaticServer::kMaxConnections) {
            socket->abort();
            socket->deleteLater();
            return;
        }
        ++open;
        QObject::connect(socket, &QObject::destroyed, this, [this] { --open; });
        auto* idle = new QTimer(socket);
        idle->setSingleShot(true);
        QObject::connect(idle, &QTimer::timeout, socket, [socket] {
            socket->abort();
            socket->deleteLater();
        });
        idle->start(StaticServer::kIdleTimeoutMs);
        auto* request = new QByteArray;
        QObject::connect(socket, &QObject::destroyed, [request] { delete request; });
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, request, idle] {
            if (!idle->isActive())
                return; // answered already
            *request += socket->read(StaticServer::kMaxRequestBytes - request->size());
            // The request line is all that is read; it may come in pieces.
            if (!request->contains('\n') && request->size() < StaticServer::kMaxRequestBytes)
                return;
            idle->stop();
            serve(socket, *request);
        });
    }

private:
    void serve(QTcpSocket* socket, const QByteArray& bytes)
    {
        const auto text = strictUtf8(bytes);
        if (!text || bytes.isEmpty()) {
            socket->abort();
            socket->deleteLater();
            return;
        }
        qsizetype end = text->indexOf("\r\n");
        if (end < 0)
            end = text->indexOf('\n');
        const QStringList parts = text->left(end < 0 ? text->size() : end).split(' ', Qt::SkipEmptyParts);
        QByteArray reply;
        if (parts.size() < 2 || (parts[0] != "GET" && parts[0] != "HEAD")) {
            reply = answer("405 Method Not Allowed", "text/plain", "Method not allowed", false);
        } else {
            const bool head = parts[0] == "HEAD";
            reply = answerFile(parts[1], head);
        }
        socket->write(reply);
        socket->disconnectFromHost();
    }

    QByteArray answerFile(const QString& target, bool head)
    {
        const QByteArray raw = target.left(target.indexOf('?')).toUtf8();
        const auto decoded = strictUtf8(QByteArray::fromPercentEncoding(raw));
        QString path = decoded ? *decoded : QString::fromUtf8(raw);
        if (path == "/")
            path = "/index.html";
        const QByteArray notFound = answer("404 Not Found", "text/plain", "Not found", head);
        if (!path.startsWith('/') || path.contains(QChar(0)))
            return notFound;
        // The canonical path resolves "..", repeated slashes and symbolic links alike: a file
        // is served only when what it really is lies inside the folder.
        const QFileInfo info(m_root + path);
        const QString real = info.canonicalFilePath();
        if (real.isEmpty() || !real.startsWith(m_root + "/") || !info.isFile())
            return notFound;
        QFile f(real);
        if (!f.open(QIODevice::ReadOnly))
            return notFound;
        return answer("200 OK", mime(info.suffix()), f.readAll(), head);
    }

    QString m_root;
};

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
