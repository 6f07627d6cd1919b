#pragma once

#include <QObject>

#include <atomic>
#include <memory>

namespace quorvane::audio {

class PulseContext;

/// The process's one connection to the sound server, shared by every graph that plays or
/// records through it (the station output, the headphones, the voice monitor, the audition
/// player, the recorder). It is made the first time something asks for it, not at start-up:
/// a station that never makes sound (tests, offline jobs, a machine without a server) never
/// waits for a server, and none is ever started for it.
///
/// Device change events come from here for every user, whether the connection exists yet or
/// not: connect to devicesChanged() and serverLost() once. The device queries (AudioDevices)
/// ask over this connection while the sound server lives.
///
/// Thread contract: a QObject of the main thread; connection() is main-thread only.
class SoundServer : public QObject {
    Q_OBJECT
public:
    explicit SoundServer(QObject* parent = nullptr);
    ~SoundServer() override;

    /// The connection, made on the first call (waiting up to two seconds for the server)
    /// and tried again when it was lost or was not there. It may be unconnected: see
    /// PulseContext::isConnected() and status().
    PulseContext& connection();
    /// True once connection() made the connection object.
    bool isMade() const { return m_context != nullptr; }

Q_SIGNALS:
    /// The device list or a default device changed.
    void devicesChanged();
    /// The connection to the server was lost; streams on it have failed.
    void serverLost();

private:
    std::unique_ptr<PulseContext> m_context;
    /// m_context for the device queries of other threads, once made.
    std::atomic<PulseContext*> m_made{nullptr};
};

} // namespace quorvane::audio
