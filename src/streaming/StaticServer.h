#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QString>

#include <memory>
#include <optional>

class QThread;

namespace quorvane {

class StaticServerWorker;

/// A minimal read-only web server for the export folder: GET and HEAD of files inside it,
/// one answer per connection. It runs on its own thread ("radio.static.server"). Every
/// path is checked on the canonical file path, so neither "..", encoded slashes nor a
/// symbolic link lead out of the folder; a connection that sends no request line within
/// a few seconds is closed, and beyond a fixed number of open connections new ones are
/// refused, so idle sockets cannot pile up. start() and stop() are for the main thread.
class StaticServer {
public:
    inline static const QString kBadPort = "Bad port";
    static constexpr int kMaxConnections = 64;
    static constexpr int kIdleTimeoutMs = 5000;
    static constexpr int kMaxRequestBytes = 8192;

    StaticServer();
    ~StaticServer();
    StaticServer(const StaticServer&) = delete;
    StaticServer& operator=(const StaticServer&) = delete;

    /// (Re)starts on `port` for `folder`; the error's description when it cannot listen
    /// (a port in use among them), nothing when it listens.
    std::optional<QString> start(quint16 port, const QString& folder);
    void stop();
    bool isListening() const;
    /// The port listened on, 0 when stopped.
    quint16 port() const;
    /// Open connections right now.
    int openConnections() const;

    /// Test hook: the address every server made afterwards listens on (all interfaces by
    /// default, so the local network can read the export).
    static void setListenAddressForTesting(const QHostAddress& address);

private:
    std::unique_ptr<QThread> m_thread;
    StaticServerWorker* m_worker; // lives on m_thread
};

} // namespace quorvane
