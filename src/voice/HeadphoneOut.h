#pragma once

#include "audio/device/PrivateOutputs.h"
#include "audio/device/SinkList.h"
#include "audio/graph/Tap.h"

#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace quorvane {

namespace audio {
class Graph;
class Output;
} // namespace audio

class FastMicInput;
class MicRingNode;
class PlayoutEngine;
class StereoRing;
class StereoRingNode;

/// The presenter's private headphone feed when the station plays to a virtual sink that
/// other software records the air from. The supported set-up is a combine sink of a virtual
/// sink (the air) and a real device (the headphones): the station's air goes to the virtual
/// part, and a graph of its own plays the programme (after the station effects) and the
/// low-latency voice on the real part, pinned there. For any other station output it stays
/// idle and only tells the engine whether the voice may be heard on the station output.
///
/// It follows the engine's chosen output device for the life of the process, and recognises
/// the set-up shortly after it is made, without any user action.
///
/// Thread contract: main thread. The programme reaches the ring on the engine's subscriber
/// thread; the headphone graph reads it on its render thread.
class HeadphoneOut : public QObject {
    Q_OBJECT
public:
    /// The set-up recognised from the station output.
    struct Mode {
        enum Kind {
            /// An ordinary device: the presenter hears the station output itself.
            direct,
            /// A combine of the air and a real device: the headphones play on the latter.
            split,
            /// The virtual sink alone: nobody hears the station here.
            airOnly,
        };
        Kind kind = direct;
        /// The headphone device's name, in split mode.
        QString name;
        bool operator==(const Mode& other) const = default;
    };

    /// An output failure this soon after the start is taken as the start's own doing.
    static constexpr double kRestartGraceSeconds = 2;
    static constexpr float kSilentDB = -60;

    /// What the recognition asks of the sound server.
    struct Devices {
        std::function<std::vector<audio::SinkInfo>()> sinks;
        std::function<std::optional<uint32_t>()> defaultOutput;
        /// The sound server's own.
        static Devices server();
    };

    HeadphoneOut(PlayoutEngine& playout, audio::PrivateOutputFactory outputs,
                 Devices devices = Devices::server(), QObject* parent = nullptr);
    ~HeadphoneOut() override;

    const Mode& mode() const { return m_mode; }
    const QString& status() const { return m_status; }
    /// The output devices as at the last recognition.
    const std::vector<audio::SinkInfo>& outputs() const { return m_outputs; }
    /// The headphone device, in split mode.
    std::optional<uint32_t> outputID() const { return m_outputID; }
    float volumeDB() const { return m_volumeDB; }
    /// Saves the level and applies it to the running headphones (−60 dB and below: silence).
    void setVolumeDB(float dB);
    /// The linear gain of a level in dB.
    static float volumeGain(float dB);

    /// Recognises the set-up of the station output `stationDevice` (its UID; empty: the
    /// default sink) and starts or stops the headphones.
    void configure(const QString& stationDevice);
    /// The monitor switch: the voice in the headphones (split), or on the station output
    /// (direct; always there in the other modes).
    void setMonitor(bool on);
    bool voiceOn() const { return m_voiceOn; }
    /// Plays the low-latency voice in the headphones, now or when they next start.
    void attachVoice(const std::shared_ptr<FastMicInput>& input);

    /// The running headphone graph and its nodes (null while idle).
    audio::Graph* graph() const { return m_graph.get(); }
    StereoRingNode* programNode() const { return m_programNode; }
    MicRingNode* voiceNode() const { return m_voiceNode; }

Q_SIGNALS:
    /// A published value changed.
    void changed();

private:
    void restart();
    void stopEngine();
    void onOutputFailed(quint64 generation);
    QString nameOf(uint32_t id) const;

    PlayoutEngine& m_playout;
    audio::PrivateOutputFactory m_makeOutput;
    Devices m_devices;

    Mode m_mode;
    float m_volumeDB = 0;
    bool m_musicOn = true;
    bool m_voiceOn = true;
    QString m_status;
    std::vector<audio::SinkInfo> m_outputs;
    std::optional<uint32_t> m_outputID;

    std::unique_ptr<audio::Graph> m_graph;
    std::unique_ptr<audio::Output> m_output;
    StereoRingNode* m_programNode = nullptr;
    MicRingNode* m_voiceNode = nullptr;
    QString m_voiceKey;
    std::weak_ptr<FastMicInput> m_voiceSource;
    std::optional<audio::Tap::Token> m_subscription;
    /// Counts every start and stop of the headphones, so a late failure of an old one does nothing.
    quint64 m_generation = 0;
    double m_startedAt = -1e300;
};

} // namespace quorvane
