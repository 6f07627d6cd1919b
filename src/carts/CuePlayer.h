#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

#include <cstdint>
#include <memory>
#include <optional>

namespace quorvane {

namespace audio {
class Graph;
class PlayerNode;
class PulseOutput;
class SoundServer;
} // namespace audio

class HeadphoneOut;
class PlayoutEngine;
class VoiceMonitor;

/// Lets the operator hear a file privately, never on the air: each audition gets its own
/// graph and player on a sound-server output pinned to a private sink, chosen so that it is
/// not the sink the station plays to and not a virtual one: the presenter's headphones of a
/// split output first, then the voice monitor's chosen output, then the default sink. When
/// that sink will not play, nothing plays anywhere else instead. At most one audition at a
/// time. Main thread only.
class CuePlayer : public QObject {
    Q_OBJECT
public:
    /// Plays through the station's one connection to the sound server. The headphones and
    /// the voice monitor are read for their output devices at each start; without them only
    /// the default sink is tried.
    CuePlayer(PlayoutEngine& playout, audio::SoundServer& sound, const HeadphoneOut* headphones = nullptr,
              const VoiceMonitor* monitor = nullptr, QObject* parent = nullptr);
    ~CuePlayer() override;

    /// The file being auditioned; none while idle.
    const std::optional<QString>& playingPath() const { return m_playingPath; }
    /// The player's last message; it stays when an audition ends.
    const QString& status() const { return m_status; }

    /// Stops any audition and starts this file on a private output.
    void play(const QString& path);
    void stop();
    /// Stops the file when it is the one playing, else plays it.
    void toggle(const QString& path);
    bool isPlaying(const std::optional<QString>& path) const { return path && path == m_playingPath; }

    /// Ends the audition once its file has played out. A timer calls it while one plays;
    /// tests may call it by hand.
    void checkEnd();

Q_SIGNALS:
    void playingPathChanged();
    void statusChanged();

private:
    /// The private sink, or none (with the reason in the status).
    std::optional<uint32_t> cueDevice();
    void setStatus(const QString& text);

    PlayoutEngine& m_playout;
    audio::SoundServer& m_sound;
    const HeadphoneOut* m_headphones;
    const VoiceMonitor* m_monitor;
    std::optional<QString> m_playingPath;
    QString m_status;
    std::unique_ptr<audio::Graph> m_graph;
    audio::PlayerNode* m_player = nullptr;
    std::unique_ptr<audio::PulseOutput> m_output;
    /// Counts every start and stop, so a late failure of an audition ended since does nothing.
    int m_generation = 0;
    QTimer m_endCheck;
};

} // namespace quorvane
