#pragma once

#include "audio/device/AudioDevices.h"
#include "audio/device/PrivateOutputs.h"
#include "voice/VoiceFXSettings.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quorvane {

namespace audio {
class Graph;
class Output;
} // namespace audio

class FastMicInput;
class VoiceChain;
class VoiceFXStore;

/// Lets the presenter hear their own voice with the voice sound on an output of their
/// choice, apart from the station: before a take, while rehearsing a station ID, while
/// adjusting the voice. It runs a graph of its own: the microphone → a voice chain → an
/// output pinned to the chosen sink (the system default when none is chosen), remembered by
/// its UID. Nothing records the microphone until start(); stop() closes it.
///
/// Starting is asynchronous: the attempt runs after start() returns and counts only while
/// it is still the latest begin or stop, so a stop() in between is never undone.
///
/// Thread contract: main thread. The input's blocks arrive on the sound server's thread.
class VoiceMonitor : public QObject {
    Q_OBJECT
public:
    static constexpr int kMeterHz = 15;
    static constexpr double kSampleRate = 48000;
    /// An output failure this soon after the start is taken as the start's own doing.
    static constexpr double kRestartGraceSeconds = 2;

    VoiceMonitor(VoiceFXStore& fx, std::shared_ptr<FastMicInput> input, audio::PrivateOutputFactory outputs,
                 QObject* parent = nullptr);
    ~VoiceMonitor() override;

    /// Set as soon as it starts opening.
    bool isOn() const { return m_isOn; }
    float level() const { return m_level; }
    const QString& status() const { return m_status; }
    /// A device the monitor can play on: its id, its description and persistent name.
    using OutputDevice = audio::AudioDevices::Info;
    /// The output devices for the device menu, as at construction or the last refresh.
    const std::vector<OutputDevice>& outputs() const { return m_outputs; }
    void refreshOutputs();
    /// The chosen output device; none: the system default.
    std::optional<uint32_t> outputID() const { return m_outputID; }
    /// Saves the choice and, while on, restarts the monitor on it.
    void setOutputID(std::optional<uint32_t> id);

    /// Switches the monitor on; returns at once. Nothing happens while it is on.
    void start();
    /// Switches it off (also while it starts) and shows `message` as the status.
    void stop(const QString& message);
    /// One meter step (the timer's; tests call it by hand).
    void meterStep();

    /// The running graph and its chain; null while off or starting.
    audio::Graph* graph() const { return m_graph.get(); }
    VoiceChain* chain() const { return m_chain.get(); }
    FastMicInput& input() const { return *m_input; }

Q_SIGNALS:
    /// A published value changed.
    void changed();

private:
    void begin(quint64 generation);
    void applySettings(const VoiceFXSettings& settings);
    void onDeviceChange(quint64 generation);
    void saveOutput();
    void setStatus(const QString& text);

    VoiceFXStore& m_fx;
    std::shared_ptr<FastMicInput> m_input;
    audio::PrivateOutputFactory m_makeOutput;
    std::vector<OutputDevice> m_outputs;
    std::optional<uint32_t> m_outputID;

    std::unique_ptr<audio::Graph> m_graph;
    std::unique_ptr<audio::Output> m_output;
    std::unique_ptr<VoiceChain> m_chain;
    QTimer m_meterTimer;

    bool m_isOn = false;
    float m_level = 0;
    QString m_status;
    /// Counts every begin and stop; an attempt whose number is old is dropped.
    quint64 m_generation = 0;
    double m_startedAt = -1e300;
};

} // namespace quorvane
