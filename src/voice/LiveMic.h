#pragma once

#include "voice/VoiceFXSettings.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <memory>
#include <optional>
#include <string>

namespace quorvane {

class FastMicInput;
class HeadphoneOut;
class MicCapture;
class MicInput;

namespace audio {
class Node;
}
class PlayoutEngine;
class VoiceChain;
class VoiceFXStore;

/// Puts the presenter's microphone on air: the low-latency input (or, when it will not open,
/// the capture input with ordinary latency) runs through a voice chain in the station graph
/// onto the engine's mic bus, and each block's peak keys the programme ducking (talk-over). It holds the
/// talk-over settings, the microphone gain and the effects switch, and publishes an input level and a
/// one-line status. Nothing records the microphone until goOnAir(); goOffAir() closes the input.
///
/// Opening the input is asynchronous: the outcome arrives later on the main thread and counts
/// only for the start that asked for it, so a goOffAir() in between (the recorder screens do
/// this before a take) is never undone by a late outcome.
///
/// Thread contract: main thread. The input's peak callback runs on the sound server's thread
/// and only raises the engine's side-chain key.
class LiveMic : public QObject {
    Q_OBJECT
public:
    static constexpr int kMeterHz = 15;
    /// A configuration change this soon after going live restarts the output and keeps the
    /// voice on air; a later one takes it off air.
    static constexpr double kRestartGraceSeconds = 2;

    /// Without a capture input there is no fallback.
    LiveMic(PlayoutEngine& playout, VoiceFXStore& fx, std::shared_ptr<FastMicInput> fast,
            std::shared_ptr<MicCapture> capture = nullptr, QObject* parent = nullptr);
    ~LiveMic() override;

    bool onAir() const { return m_onAir; }
    bool starting() const { return m_starting; }
    float level() const { return m_level; }
    const QString& status() const { return m_status; }
    const QString& inputName() const { return m_inputName; }
    bool lowLatency() const { return m_lowLatency; }
    /// The wiring now in the station graph: path word and rate ("fast@48000"); empty before.
    const QString& connectedKey() const { return m_connectedKey; }

    bool talkover() const { return m_talkover; }
    void setTalkover(bool on);
    float duckDepthDB() const { return m_duckDepthDB; }
    void setDuckDepthDB(float dB);
    float voiceBandCutDB() const { return m_voiceBandCutDB; }
    void setVoiceBandCutDB(float dB);
    double releaseSeconds() const { return m_releaseSeconds; }
    void setReleaseSeconds(double seconds);
    float gainDB() const { return m_gainDB; }
    void setGainDB(float dB);
    bool useFX() const { return m_useFX; }
    void setUseFX(bool on);
    /// The presenter hears the voice (see HeadphoneOut::setMonitor); kept per input device.
    bool monitor() const { return m_monitor; }
    void setMonitor(bool on);
    /// Opens the microphone and puts it on air; returns at once (see status()). Nothing
    /// happens while on air or starting.
    void goOnAir();
    /// Takes the voice off air (also while it starts) and shows `message` as the status.
    void goOffAir(const QString& message);
    /// Copies the talk-over settings into the engine's programme ducking.
    void applyDuck();
    /// Hands the duck depth, voice-band cut and release to the engine's side-chain.
    void applyDuckShape();
    /// Applies voice settings to the on-air chain and the input's processor.
    void applyFX(const VoiceFXSettings& settings);
    /// One meter step (the 15 Hz timer's; tests call it by hand).
    void meterStep();

    VoiceChain& chain() const { return *m_chain; }
    /// The station graph's reader of the input (null before the first start).
    audio::Node* sourceNode() const { return m_source; }
    FastMicInput& fastInput() const { return *m_fast; }

Q_SIGNALS:
    /// A published value changed.
    void changed();
    /// The monitor switch, each time it is set and again when the input device is read anew
    /// (its own setting may be the same).
    void monitorChanged(bool on);
    /// The low-latency input is about to go on air: whoever plays it privately may attach it.
    void lowLatencyVoiceOpening(const std::shared_ptr<FastMicInput>& input);

private:
    void prepareInput(quint64 generation);
    void startInput(quint64 generation);
    bool isCurrent(quint64 generation) const { return m_starting && generation == m_generation; }
    void stopInputs();
    void wireOnAirSide(double rate);
    void finishGoingLive();
    void onOutputRestarted();
    void onInputGone();
    /// The input of the path in use.
    MicInput& activeInput() const;
    void setStatus(const QString& text);
    void refreshInputName();
    void loadMonitorSetting();

    PlayoutEngine& m_playout;
    VoiceFXStore& m_fx;
    std::shared_ptr<FastMicInput> m_fast;
    std::shared_ptr<MicCapture> m_capture;
    std::unique_ptr<VoiceChain> m_chain;
    audio::Node* m_source = nullptr;
    QTimer m_meterTimer;

    bool m_onAir = false;
    bool m_starting = false;
    quint64 m_generation = 0;
    float m_level = 0;
    QString m_status;
    QString m_inputName;
    bool m_lowLatency = true;
    bool m_talkover = true;
    float m_duckDepthDB = 6;
    float m_voiceBandCutDB = 12;
    double m_releaseSeconds = 0.5;
    float m_gainDB = 0;
    bool m_useFX = true;
    bool m_monitor = true;
    bool m_attached = false;
    QString m_connectedKey;
    double m_wentLiveAt = -1e300;
};

/// Joins the headphone output to the microphone for as long as both live: the headphones
/// follow the monitor switch from now on and hear the low-latency voice whenever it goes on air.
void connectHeadphones(LiveMic& mic, HeadphoneOut& headphones);

} // namespace quorvane
