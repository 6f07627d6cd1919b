#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

namespace quorvane {

namespace audio {
class PulseContext;
class PulseInput;
} // namespace audio

class TakeCapture;

/// Records the presenter's takes: one at a time, from the system's default input, as mono
/// AAC at 44.1 kHz into "Recording yyyy-MM-dd HH-mm-ss.m4a" in the recordings folder. It
/// meters the input twelve times a second, warns once when the input delivers nothing but
/// digital silence, and judges each take when it stops: a take with no file or next to no
/// data is thrown away with a plain explanation, a good one becomes finished(), which the
/// screens preview, process and file. It has no part in the live microphone path; the
/// screens take the microphone off air before a take.
///
/// Thread contract: main thread. The input's blocks arrive on the sound server's thread and
/// reach this object only through its TakeCapture.
class MicRecorder : public QObject {
    Q_OBJECT
public:
    enum class Mode { idle, monitoring, recording };

    static constexpr int kRate = 44100;
    static constexpr int kMeterHz = 12;
    /// Takes of this size or less hold nothing worth keeping.
    static constexpr qint64 kSmallestTake = 2000;

    /// Hands out the process's connection to the sound server when a take starts (it
    /// outlives the recorder). Without one, the recorder opens its own at the first take.
    using SoundServer = std::function<audio::PulseContext&()>;

    explicit MicRecorder(SoundServer soundServer = {}, QObject* parent = nullptr);
    ~MicRecorder() override;

    /// The recordings folder; reading it creates it when missing.
    static QString folder();
    /// A meter reading in dBFS on the recorder's scale: -60 dB and below 0, 0 dB 1.
    static float meterValue(float dB);

    Mode mode() const { return m_mode; }
    /// The input's average level at the last meter update, 0 … 1.
    float level() const { return m_level; }
    /// The highest peak since the take began, 0 … 1; it does not decay during a take.
    float peakHold() const { return m_peakHold; }
    /// Elapsed seconds of the take; kept after it ends until the next one starts.
    double seconds() const { return m_seconds; }
    const QString& status() const { return m_status; }
    /// The last good take, waiting to be previewed, processed and filed.
    const std::optional<QString>& finished() const { return m_finished; }
    /// The screens clear it once they have filed the take.
    void setFinished(std::optional<QString> take);
    /// The default input's name, or "No input device"; looked up again at each take.
    const QString& inputName() const { return m_inputName; }

    /// Starts a take when idle; does nothing while one runs. A failure leaves it idle and
    /// says why in status().
    void startRecording();
    /// Ends the running take and judges it; the good take, or none. Outside a take: none.
    std::optional<QString> stopRecording();
    /// Deletes the finished take's file (only inside the recordings folder) and forgets it.
    void discard();

Q_SIGNALS:
    /// Any published value changed.
    void changed();

private:
    void begin();
    /// Stops the input and finishes the file; what went wrong when it failed.
    std::optional<QString> end();
    /// The takes a crash cut short (see InterruptedTakes): each that plays is kept, the
    /// latest becomes finished() unless a take waits there; the rest are removed.
    void recoverInterruptedTakes();
    static bool holdsAudio(const QString& take);
    /// After a take failed (`why`): keeps what of it plays as finished() (true), or removes
    /// its file.
    bool keepWhatPlays(const QString& take, const QString& why);
    void onMeter();
    void setStatus(const QString& text);
    void lookUpInput();
    QString nextTakePath() const;
    audio::PulseContext& context();

    SoundServer m_soundServer;
    std::unique_ptr<audio::PulseContext> m_ownContext;
    std::unique_ptr<TakeCapture> m_capture;
    std::unique_ptr<audio::PulseInput> m_input;
    QTimer m_timer;

    Mode m_mode = Mode::idle;
    float m_level = 0;
    float m_peakHold = 0;
    double m_seconds = 0;
    QString m_status;
    std::optional<QString> m_finished;
    QString m_inputName;
    std::optional<double> m_startedAt;
    float m_loudestDB = -160;
    bool m_silenceWarned = false;
};

} // namespace quorvane
