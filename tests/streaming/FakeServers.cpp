#include "FakeServers.h"

#include <QDir>
#include <QFile>
#include <QMetaObject>
#include <QProcess>
#include <QSslSocket>
#include <QTcpServer>
#include <QThread>

#include <cmath>

namespace quorvane::test {

TestTls TestTls::make(const QString& folder)
{
    TestTls t;
    const QString d = folder + "/";
    QFile ext(d + "ext.cnf");
    if (!ext.open(QIODevice::WriteOnly))
        return t;
    ext.write("subjectAltName=DNS:localhost\nbasicConstraints=CA:FALSE\n");
    ext.close();
    const QList<QStringList> steps = {
        {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", d + "ca.key", "-out", d + "ca.pem",
         "-days", "2", "-subj", "/CN=Quorvane Test CA"},
        {"req", "-newkey", "rsa:2048", "-nodes", "-keyout", d + "server.key", "-out", d + "server.csr",
         "-subj", "/CN=localhost"},
        {"x509", "-req", "-in", d + "server.csr", "-CA", d + "ca.pem", "-CAkey", d + "ca.key",
         "-CAcreateserial", "-out", d + "server.pem", "-days", "2", "-extfile", d + "ext.cnf"},
    };
    for (const QStringList& args : steps)
        if (!runTool("openssl", args))
            return t;
    t.ca = QSslCertificate::fromPath(d + "ca.pem");
    const auto servers = QSslCertificate::fromPath(d + "server.pem");
    if (!servers.isEmpty())
        t.server = servers.first();
    QFile key(d + "server.key");
    if (key.open(QIODevice::ReadOnly))
        t.key = QSslKey(key.readAll(), QSsl::Rsa);
    return t;
}

namespace {
class Listener : public QTcpServer {
public:
    std::function<void(qintptr)> onIncoming;

protected:
    void incomingConnection(qintptr handle) override { onIncoming(handle); }
};
} // namespace

struct ScriptedServer::Impl {
    std::vector<Script> scripts;
    const TestTls* tls = nullptr;
    QThread thread;
    Listener* listener = nullptr;
    mutable std::mutex lock;
    std::vector<QByteArray> connections;
    std::vector<QByteArray> titles;
    QByteArray titleReply = "HTTP/1.0 200 OK\r\nContent-Length: 0\r\n\r\n";
    std::vector<QSslSocket*> open; // server thread only
    int accepted = 0;

    void accept(qintptr handle)
    {
        auto* socket = new QSslSocket(listener);
        socket->setSocketDescriptor(handle);
        size_t index;
        {
            std::lock_guard g(lock);
            index = connections.size();
            connections.emplace_back();
        }
        const Script script =
            scripts.empty() ? Script{} : scripts[std::min(size_t(accepted), scripts.size() - 1)];
        auto* state = new int(0); // 0 = waiting for the first bytes, 1 = answered, 2 = title
        QObject::connect(socket, &QObject::destroyed, [state] { delete state; });
        if (script.stalled)
            socket->setReadBufferSize(1);
        QObject::connect(socket, &QSslSocket::readyRead, socket, [this, socket, script, index, state] {
            if (script.stalled)
                return;
            const QByteArray bytes = socket->readAll();
            if (*state == 0 && bytes.startsWith("GET ")) {
                *state = 2;
                QByteArray reply;
                {
                    std::lock_guard g(lock);
                    titles.push_back(bytes);
                    connections[index] = "title";
                    reply = titleReply;
                }
                std::erase(open, socket);
                socket->write(reply);
                socket->disconnectFromHost();
                return;
            }
            if (*state == 2)
                return;
            {
                std::lock_guard g(lock);
                connections[index] += bytes;
            }
            if (*state == 0) {
                *state = 1;
                if (!script.reply.isEmpty())
                    socket->write(script.reply);
                if (script.closeAfterReply)
                    socket->disconnectFromHost();
            }
        });
        QObject::connect(socket, &QSslSocket::disconnected, socket, [this, socket] {
            std::erase(open, socket);
            socket->deleteLater();
        });
        open.push_back(socket);
        if (tls) {
            socket->setLocalCertificate(tls->server);
            socket->setPrivateKey(tls->key);
            socket->startServerEncryption();
        }
        {
            std::lock_guard g(lock);
            ++accepted;
        }
        if (script.closeAtOnce)
            socket->disconnectFromHost();
    }
};

ScriptedServer::ScriptedServer(std::vector<Script> scripts, const TestTls* tls) : m(std::make_unique<Impl>())
{
    m->scripts = std::move(scripts);
    m->tls = tls;
    m->thread.start();
    m->listener = new Listener;
    m->listener->moveToThread(&m->thread);
    QMetaObject::invokeMethod(
        m->listener,
        [this] {
            m->listener->onIncoming = [this](qintptr h) { m->accept(h); };
            m->listener->listen(QHostAddress::LocalHost, 0);
            m_port = m->listener->serverPort();
        },
        Qt::BlockingQueuedConnection);
}

ScriptedServer::~ScriptedServer()
{
    QMetaObject::invokeMethod(
        m->listener, [this] { delete m->listener; }, Qt::BlockingQueuedConnection);
    m->thread.quit();
    m->thread.wait();
}

std::vector<QByteArray> ScriptedServer::connections() const
{
    std::lock_guard g(m->lock);
    std::vector<QByteArray> out;
    // A connection that has sent nothing yet may still turn out to be a title update.
    for (const QByteArray& c : m->connections)
        if (c != "title" && !c.isEmpty())
            out.push_back(c);
    return out;
}

std::vector<QByteArray> ScriptedServer::titleRequests() const
{
    std::lock_guard g(m->lock);
    return m->titles;
}

void ScriptedServer::setTitleReply(const QByteArray& reply)
{
    std::lock_guard g(m->lock);
    m->titleReply = reply;
}

int ScriptedServer::connectionCount() const
{
    return int(connections().size());
}

int ScriptedServer::openCount() const
{
    int n = 0;
    QMetaObject::invokeMethod(
        m->listener, [&] { n = int(m->open.size()); }, Qt::BlockingQueuedConnection);
    return n;
}

void ScriptedServer::dropAll()
{
    QMetaObject::invokeMethod(
        m->listener,
        [this] {
            for (QSslSocket* s : std::vector<QSslSocket*>(m->open))
                s->abort();
        },
        Qt::BlockingQueuedConnection);
}

ToneFeed::~ToneFeed()
{
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
}

ToneFeed::Token ToneFeed::addPcmSubscriber(Subscriber subscriber)
{
    std::lock_guard g(m_lock);
    const Token token{m_nextToken++};
    m_subscribers[token] = std::move(subscriber);
    return token;
}

void ToneFeed::removePcmSubscriber(Token token)
{
    std::lock_guard g(m_lock);
    m_subscribers.erase(token);
}

int ToneFeed::subscriberCount() const
{
    std::lock_guard g(m_lock);
    return int(m_subscribers.size());
}

void ToneFeed::push(int blocks, double rate, int channels)
{
    constexpr int kFrames = 2048;
    std::vector<std::vector<float>> data;
    data.assign(size_t(channels), std::vector<float>(kFrames, 0.0f));
    std::vector<const float*> pointers;
    for (auto& c : data)
        pointers.push_back(c.data());
    for (int b = 0; b < blocks; ++b, m_pushed += kFrames) {
        for (int i = 0; i < kFrames; ++i) {
            const float v = float(0.5 * std::sin(m_phase));
            m_phase += 2 * M_PI * 1000.0 / rate;
            for (auto& c : data)
                c[size_t(i)] = v;
        }
        m_phase = std::fmod(m_phase, 2 * M_PI);
        std::vector<Subscriber> subscribers;
        {
            std::lock_guard g(m_lock);
            for (auto& [token, s] : m_subscribers)
                subscribers.push_back(s);
        }
        const audio::Tap::Block view{pointers.data(), channels, kFrames, rate, m_pushed};
        for (auto& s : subscribers)
            s(view);
    }
}

void ToneFeed::run(int intervalMs)
{
    m_thread = std::thread([this, intervalMs] {
        while (!m_stop.load()) {
            push(1, m_rate.load());
            std::this_thread::sleep_for(std::chrono::milliseconds(intervalMs));
        }
    });
}

std::optional<QByteArray> runTool(const QString& program, const QStringList& args, const QByteArray& input)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForStarted(10000))
        return std::nullopt;
    if (!input.isEmpty())
        p.write(input);
    p.closeWriteChannel();
    QByteArray out;
    while (!p.waitForFinished(100))
        out += p.readAllStandardOutput();
    out += p.readAllStandardOutput();
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return std::nullopt;
    return out;
}

double zeroCrossingFrequency(const std::vector<float>& samples, double rate)
{
    if (samples.size() < 2)
        return 0;
    int crossings = 0;
    for (size_t i = 1; i < samples.size(); ++i)
        if ((samples[i - 1] < 0) != (samples[i] < 0))
            ++crossings;
    return crossings / 2.0 / (double(samples.size()) / rate);
}

} // namespace quorvane::test
