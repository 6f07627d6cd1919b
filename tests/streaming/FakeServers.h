#pragma once

#include "streaming/StationFeed.h"

#include <QByteArray>
#include <QList>
#include <QSslCertificate>
#include <QSslKey>
#include <QString>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class QThread;
class QTcpServer;

namespace quorvane::test {

/// A certificate authority and a server certificate for "localhost" made with openssl for
/// one test run.
struct TestTls {
    QList<QSslCertificate> ca;
    QSslCertificate server;
    QSslKey key;
    /// Makes them in `folder`; empty certificates when openssl failed.
    static TestTls make(const QString& folder);
};

/// What a scripted server does with one accepted connection.
struct Script {
    /// Sent once the first bytes arrive (nothing when empty).
    QByteArray reply;
    /// Close right after the reply (or right after the first bytes when there is none).
    bool closeAfterReply = false;
    /// Close as soon as the connection is accepted, before reading anything.
    bool closeAtOnce = false;
    /// Read nothing at all, so the client's sends back up.
    bool stalled = false;
};

/// A stream server on loopback that follows a script per connection and records what each
/// connection sent; a GET (a title update) is recorded apart and answered with 200. Runs
/// on its own thread so that clients may block on it.
class ScriptedServer {
public:
    explicit ScriptedServer(std::vector<Script> scripts, const TestTls* tls = nullptr);
    ~ScriptedServer();

    quint16 port() const { return m_port; }
    /// The bytes each source connection has sent so far, in order of arrival.
    std::vector<QByteArray> connections() const;
    /// The request heads of the title updates.
    std::vector<QByteArray> titleRequests() const;
    /// What title updates get from now on (a 200 with no body at first).
    void setTitleReply(const QByteArray& reply);
    /// Closes every open source connection (the server drops the source).
    void dropAll();
    /// Connections accepted so far (title updates not counted).
    int connectionCount() const;
    /// Source connections open right now.
    int openCount() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m;
    quint16 m_port = 0;
};

/// A station output made of a 1 kHz sine that a thread pushes to every subscriber in
/// blocks of 2048 frames, as fast as asked (not in real time).
class ToneFeed final : public StationFeed {
public:
    explicit ToneFeed(double rate = 48000) : m_rate(rate) {}
    ~ToneFeed() override;
    Token addPcmSubscriber(Subscriber subscriber) override;
    void removePcmSubscriber(Token token) override;
    double outputSampleRate() const override { return m_rate.load(); }
    void ensureRunning() override { m_ensureCalls++; }

    /// Pushes `blocks` blocks at `rate` on the calling thread.
    void push(int blocks, double rate, int channels = 2);
    /// Starts a thread pushing one block every `intervalMs`.
    void run(int intervalMs = 5);
    int subscriberCount() const;
    int ensureCalls() const { return m_ensureCalls.load(); }

private:
    std::atomic<double> m_rate;
    std::atomic<int> m_ensureCalls{0};
    mutable std::mutex m_lock;
    std::map<Token, Subscriber> m_subscribers;
    uint64_t m_nextToken = 1;
    double m_phase = 0;
    int64_t m_pushed = 0;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

/// Runs a command; its standard output, or nothing when it fails.
std::optional<QByteArray> runTool(const QString& program, const QStringList& args,
                                  const QByteArray& input = {});

/// The main frequency of mono float samples, by zero crossings.
double zeroCrossingFrequency(const std::vector<float>& samples, double rate);

} // namespace quorvane::test
