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
/// symbolic link lead out of the folder. A file goes out in chunks, the next one only as
/// the socket drains, so a reader that stops reading holds no more than kMaxQueuedBytes.
/// The server stays available to honest readers whatever others do: a request line must
/// come within kRequestTimeoutMs, an answer whose peer acknowledges nothing for
/// kStallTimeoutMs is given up (a slow reader that keeps taking bytes is served to the
/// end), one address holds at most kMaxConnectionsPerAddress connections, and when all
/// kMaxConnections are held a new connection takes the place of the oldest one that has sent
/// no request; only when every slot is busy answering is a new one refused.
/// start() and stop() are for the main thread.
class StaticServer {
public:
    inline static const QString kBadPort = "Bad port";
    static constexpr int kMaxConnections = 64;
    static constexpr int kMaxConnectionsPerAddress = 8;
    /// How long a connection may take to send its request line.
    static constexpr int kRequestTimeoutMs = 2000;
    /// How long an answer may go without the peer acknowledging any of its bytes. A reader
    /// that takes a few kilobytes a second acknowledges only in steps of tens of kilobytes:
    /// its receive window opens again only once half of it is free.
    static constexpr int kStallTimeoutMs = 10000;
    static constexpr int kMaxRequestBytes = 8192;
    /// Bytes of an answer queued on one connection at most; the rest is read from the file
    /// as the peer takes what is queued.
    static constexpr qint64 kMaxQueuedBytes = 64 * 1024;

    /// What a request gets, decided from its first bytes alone.
    struct Answer {
        /// Close without answering (not UTF-8, or nothing came).
        bool drop = false;
        /// "200 OK", "404 Not Found" or "405 Method Not Allowed".
        QByteArray status;
        QByteArray contentType;
        /// The body of an error answer.
        QByteArray text;
        /// For "200 OK": the canonical path of the file to send.
        QString filePath;
        /// HEAD: the headers only, with the length GET would get.
        bool headOnly = false;
    };
    /// Reads one request (its first line decides) against the folder `root` (canonical).
    static Answer answer(const QByteArray& request, const QString& root);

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
