#pragma once

#include <QString>

#include <memory>
#include <optional>

namespace quorvane {

namespace audio {
class Graph;
class Output;
class PlayerNode;
class SoundServer;
} // namespace audio

/// The preview of one screen part (a recorder panel, a production row, the cart recorder):
/// at most one file at a time, played whole from its start on an output of its own on the
/// sound server's default sink, or on the null output without a server. It has its own
/// graph and never joins the station's. A held player that has played out stays held,
/// silent, until the next play or stop.
///
/// Thread contract: main thread.
class PreviewPlayer {
public:
    /// `sound` may be null: previews then run on the null output.
    explicit PreviewPlayer(audio::SoundServer* sound = nullptr);
    ~PreviewPlayer();
    PreviewPlayer(const PreviewPlayer&) = delete;
    PreviewPlayer& operator=(const PreviewPlayer&) = delete;

    /// No path: nothing happens, a preview that plays goes on. Otherwise the held player is
    /// replaced by one on `path` (the old one falls silent); a file that cannot be read
    /// leaves the box empty and silent.
    void play(const std::optional<QString>& path);
    /// Stops the held player and empties the box.
    void stop();

    bool holdsPlayer() const { return m_player != nullptr; }
    /// The held player's file.
    const std::optional<QString>& path() const { return m_path; }
    /// The held player still has sound to give.
    bool isSounding() const;
    /// Whether the held player reached the sound server (false on the null output).
    bool onSoundServer() const { return m_onServer; }

private:
    audio::SoundServer* m_sound;
    std::unique_ptr<audio::Graph> m_graph;
    audio::PlayerNode* m_player = nullptr;
    std::unique_ptr<audio::Output> m_output;
    std::optional<QString> m_path;
    bool m_onServer = false;
};

} // namespace quorvane
