#pragma once

#include "core/Models.h"

#include <QObject>

#include <optional>

namespace quorvane {

/// What one deck shows: the track last started on it (kept after it stops), whether it plays
/// and is on air, and how far it is. Read-only to everyone but the engine, which writes only
/// values that changed. Main thread.
class DeckState : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    const std::optional<Track>& track() const { return m_track; }
    bool isPlaying() const { return m_isPlaying; }
    bool isOnAir() const { return m_isOnAir; }
    /// Seconds since the segment start.
    double elapsed() const { return m_elapsed; }
    /// Seconds of the segment.
    double length() const { return m_length; }
    /// Position in the whole file, 0…1.
    double progress() const { return m_progress; }

Q_SIGNALS:
    void changed();

private:
    friend class PlayoutEngine;

    void setTrack(const std::optional<Track>& t)
    {
        m_track = t;
        Q_EMIT changed();
    }
    void setPlaying(bool v)
    {
        m_isPlaying = v;
        Q_EMIT changed();
    }
    void setOnAir(bool v)
    {
        m_isOnAir = v;
        Q_EMIT changed();
    }
    void setElapsed(double v)
    {
        m_elapsed = v;
        Q_EMIT changed();
    }
    void setLength(double v)
    {
        m_length = v;
        Q_EMIT changed();
    }
    void setProgress(double v)
    {
        m_progress = v;
        Q_EMIT changed();
    }

    std::optional<Track> m_track;
    bool m_isPlaying = false;
    bool m_isOnAir = false;
    double m_elapsed = 0;
    double m_length = 0;
    double m_progress = 0;
};

} // namespace quorvane
