#pragma once

#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace quorvane {

namespace audio {
class Graph;
class Output;
class SoundServer;
} // namespace audio

/// What clocks the station graph: the device the air plays to, opening it (a sound-server
/// sink, a factory a test or offline job brings, or the null output), and replacing it when
/// it stops under us. It keeps two devices apart: the one the operator chose (published as
/// the station output) and the one the air plays to now, which falls back to the server's
/// default while the chosen one is missing.
///
/// The engine owns it and decides what happens to the decks around a restart; this class
/// only knows outputs. Main thread only; the failure handler runs on the main thread.
class StationOutput {
public:
    /// Makes the output for a device (its sound-server name; empty = the default), not yet
    /// started. Null: the sound server's sinks.
    using Factory = std::function<std::unique_ptr<audio::Output>(audio::Graph&, const QString& device)>;

    /// `soundServer` may be null: one of its own is made when sound is first needed.
    StationOutput(audio::Graph& graph, Factory makeOutput, audio::SoundServer* soundServer);
    ~StationOutput();
    StationOutput(const StationOutput&) = delete;
    StationOutput& operator=(const StationOutput&) = delete;

    /// Called when a running output stops by itself (its device went away, the format changed).
    void setFailureHandler(std::function<void()> handler) { m_onFailure = std::move(handler); }

    /// The chosen station output device; empty = the default.
    const QString& outputDevice() const { return m_outputDevice; }
    void setOutputDevice(const QString& device) { m_outputDevice = device; }
    /// The sink the station plays to now; empty = the server's default.
    const QString& airDevice() const { return m_airDevice; }

    bool isRunning() const;
    /// Starts the output it has, or opens one on the air device; on the sound server's path a
    /// missing server or sink gives the null output, with *note saying so. False with *error.
    bool start(QString* error, QString* note);
    /// While the station plays on the null output for want of a server or sink: the note of
    /// the start that fell back to it. Empty once another output is made.
    const QString& silentNote() const { return m_silentNote; }
    /// On return no render of the graph runs any more.
    void stop();
    /// Stops and drops the output: nothing clocks the graph until the next start.
    void close();
    /// Closes the output and plays on `device` instead, which becomes the air device. False
    /// with the server's *error and *code when it won't play there (nothing then runs).
    bool switchTo(const QString& device, QString* error, int* code);
    /// A fresh output on the air device, or on the server's default when the air device is
    /// gone. False when neither starts; with `keepClocking` the graph then still runs on the
    /// null output, for whoever takes its audio.
    bool restart(bool keepClocking, QString* error);

    /// With an offline output: renders `frames` frames, one list per channel. Empty otherwise.
    std::vector<std::vector<float>> renderOffline(int64_t frames);

private:
    /// A started output on `device`, or null with *error (and the server's *code) when it
    /// won't play there. With `fallBack` a missing server or sink gives the null output,
    /// with *note saying so.
    std::unique_ptr<audio::Output> open(const QString& device, bool fallBack, QString* error, int* code,
                                        QString* note);
    void adopt(std::unique_ptr<audio::Output> output);
    audio::SoundServer& soundServer();

    audio::Graph& m_graph;
    Factory m_makeOutput;
    audio::SoundServer* m_soundServer;
    std::unique_ptr<audio::SoundServer> m_ownSoundServer;
    std::unique_ptr<audio::Output> m_output;
    std::function<void()> m_onFailure;
    QString m_outputDevice;
    QString m_airDevice;
    QString m_silentNote;
};

} // namespace quorvane
