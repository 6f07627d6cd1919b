#pragma once

#include <QObject>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <string>

struct pa_context;
struct pa_threaded_mainloop;
struct pa_stream;

namespace quorvane::audio {

/// What a sound-server stream carries, in the words a desktop mixer shows beside its
/// volume: a name for people ("Station output") and the stream's own part of the program's
/// application id ("StationOutput" makes "org.quorvane.Quorvane.StationOutput").
///
/// The servers restore a stream's volume and device by its media role when it has one, so a
/// role such as "music" would share the air's level with every desktop music player (and
/// let the desktop cork or duck the air for a phone call). The streams carry no role: both
/// PulseAudio and WirePlumber then restore them by their application id, which names the
/// program and the stream, so each keeps its own level.
struct StreamIdentity {
    const char* name;
    const char* part;

    static StreamIdentity stationOutput() { return {"Station output", "StationOutput"}; }
    static StreamIdentity headphones() { return {"Headphones", "Headphones"}; }
    static StreamIdentity voiceMonitor() { return {"Voice monitor", "VoiceMonitor"}; }
    static StreamIdentity audition() { return {"Audition", "Audition"}; }
    static StreamIdentity preview() { return {"Preview", "Preview"}; }
    static StreamIdentity microphone() { return {"Microphone", "Microphone"}; }
};

/// The one connection to the sound server for the streams of this process: a threaded main
/// loop on which every playback and record stream runs, and the server's change events
/// (a sink or source came, went or changed, the default device changed, the server went
/// away), each delivered on the main thread as a queued call.
///
/// No sound server is a normal state (tests, a headless machine): isConnected() is false,
/// status() says so in plain words, and the station runs on the null output.
///
/// Thread contract: a QObject of the main thread. The stream classes take lock() around their
/// calls into the main loop; callbacks of the main loop run on its own thread with the lock
/// held.
class PulseContext : public QObject {
    Q_OBJECT
public:
    /// Connects to the server named by PULSE_SERVER (or the usual one), waiting up to two
    /// seconds; never starts a server.
    explicit PulseContext(QObject* parent = nullptr);
    ~PulseContext() override;

    bool isConnected() const { return m_connected.load(std::memory_order_acquire); }
    /// Empty while connected, else why there is no sound server.
    QString status() const { return m_status; }

    /// Tries again after the server was lost or was not there; true when connected.
    bool reconnect();

    /// Holds the main loop's lock for one scope.
    class Lock {
    public:
        explicit Lock(PulseContext& context);
        ~Lock();
        Lock(const Lock&) = delete;
        Lock& operator=(const Lock&) = delete;

    private:
        pa_threaded_mainloop* m_loop;
    };

    pa_threaded_mainloop* mainloop() const { return m_loop; }
    pa_context* context() const { return m_context; }
    /// With the lock held: waits for a signal from a callback of the main loop.
    void wait();
    /// From a callback of the main loop: wakes wait().
    void signal();
    /// With the lock held: a new float32 stream for `rate` and `channels` that names itself
    /// by `identity` and as this application (its name, id and icon), or null with "The
    /// audio system refused the <what> stream: …" in *error.
    pa_stream* newFloatStream(const StreamIdentity& identity, int rate, int channels, const char* what,
                              std::string* error);
    /// With the lock held: waits until a stream that is connecting is ready; false when it
    /// failed or was terminated. The stream's state callback must call signal().
    bool waitForStream(pa_stream* stream);
    /// From a stream's state callback: wakes waitForStream(), and once a started stream
    /// (`ready`) has stopped by itself (its device went away, the server was lost) clears
    /// `ready` and runs `onLost` on the main thread with `"The <kind> device "<name>" is gone."`,
    /// but only while `owner` still exists then.
    void watchStreamState(pa_stream* stream, bool& ready, std::weak_ptr<void> owner, const char* kind,
                          const std::string& deviceName, std::function<void(const std::string&)> onLost);
    /// With the lock held: clears the stream's callbacks (so none runs any more),
    /// disconnects it when it is up, drops it and sets it to null.
    static void releaseStream(pa_stream*& stream);

Q_SIGNALS:
    /// The device list or a default device changed.
    void devicesChanged();
    /// The connection to the server was lost; streams on it have failed.
    void serverLost();

private:
    void connectToServer();
    void disconnectFromServer();
    void postDevicesChanged();

    pa_threaded_mainloop* m_loop = nullptr;
    pa_context* m_context = nullptr;
    std::atomic<bool> m_connected{false};
    std::atomic<bool> m_changePosted{false};
    QString m_status;
};

} // namespace quorvane::audio
