#pragma once

#include "audio/graph/Tap.h"
#include "streaming/StreamingModels.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

class QNetworkAccessManager;

namespace quorvane {

class AACEncoder;
class StationFeed;
class TCPClient;

/// Keeps one stream server fed with the station output while it is wanted on air: a task
/// thread connects, performs the server's source handshake, subscribes an AAC encoder to
/// the station's PCM fan-out and sends every packet in an ADTS frame, and reconnects after
/// a growing pause when the link drops. Link states are announced by stateChanged() on the
/// main thread, in order. The object itself lives on the main thread; its destructor stops the task and
/// waits for it (which takes no longer than closing a socket).
class IcecastClient : public QObject {
    Q_OBJECT
public:
    IcecastClient(AudioServer server, QString password, StationFeed& feed, QObject* parent = nullptr);
    ~IcecastClient() override;

    /// When the task reached the state stateChanged() is announcing (main thread, inside a
    /// receiver): the client's own time, which a busy main thread does not shift.
    std::chrono::steady_clock::time_point stateTime() const { return m_stateTime; }

    const AudioServer& server() const { return m_server; }
    /// Wanted on air: set by start(), cleared by stop() and by a refusal.
    bool isRunning() const { return m_running.load(); }

    /// Starts the task; a client starts once.
    void start();
    /// Stops streaming at once: the PCM subscription ends and the connection closes now,
    /// so that the server frees the mount; the task then reports idle and ends.
    void stop();
    /// Asks the server to show `song` as the stream title (sent only while running, once
    /// per title per connection). Main thread or the client's task.
    void sendMetadata(const QString& song);

    /// Why a live link was given up when its queued audio made no progress for 10 s.
    inline static const QString kStalledMessage = "the server stopped accepting audio";

    /// Bytes of ADTS frames still queued on the connection beyond which packets are dropped.
    static constexpr int64_t kMaxPendingBytes = 262143;

    /// Test hook: multiplies every long wait (connect and reply time-outs, retry pauses,
    /// the live check) so state sequences can be checked in milliseconds.
    static void setTimeScaleForTesting(double scale);

Q_SIGNALS:
    /// Every state the client reports, on the main thread.
    void stateChanged(const LinkState& state);
    /// The task has ended (main thread); the owner may delete the client now.
    void finished();

private:
    void run();
    std::optional<QString> open(TCPClient& tcp, int64_t sampleRate, bool& refused);
    void beginEncoding(const std::shared_ptr<TCPClient>& tcp, const std::shared_ptr<AACEncoder>& encoder);
    void endEncoding();
    void report(const LinkState& state);
    /// Sleeps `seconds` unless stopped first; false when stopped.
    bool pause(double seconds);
    /// Appends what arrives within `seconds`; false when nothing came (closed, stopped, late).
    bool waitForBytes(TCPClient& tcp, double seconds, QByteArray& out);
    void postTitleRequest(const QString& song);

    const AudioServer m_server;
    const QString m_password;
    StationFeed& m_feed;

    std::atomic<bool> m_running{false};
    std::thread m_task;
    std::mutex m_lock;
    std::condition_variable m_wake;
    std::shared_ptr<TCPClient> m_tcp;            // guarded by m_lock
    std::shared_ptr<AACEncoder> m_encoder;       // guarded by m_lock
    std::optional<audio::Tap::Token> m_pcmToken; // guarded by m_lock
    QString m_lastSong;                          // guarded by m_lock
    QString m_lastSent;                          // guarded by m_lock

    QNetworkAccessManager* m_network = nullptr;        // main thread
    std::chrono::steady_clock::time_point m_stateTime; // main thread
};

} // namespace quorvane
