#pragma once

#include "core/Models.h"
#include "playout/PlayoutHooks.h"

#include <QObject>
#include <QString>

#include <optional>
#include <utility>

namespace quorvane {

/// What the Auto DJ reads and drives of the playout engine, and nothing more: its mode, what
/// is on air, the status line, starting tracks and the resumable copy of the song on air,
/// and the engine's starts, ticks and resumed songs as signals. The station's engine stands
/// behind it in the app; tests put a small engine of their own there. Main thread only.
class PlayoutLink : public QObject {
    Q_OBJECT
public:
    ~PlayoutLink() override = default;

    /// Replaces the engine's hooks; whatever it held before is released.
    virtual void installHooks(PlayoutHooks hooks) = 0;
    /// Asks the engine's installed next-item hook (none when it is not set).
    virtual std::optional<std::pair<Track, Transition>> nextItem() = 0;

    /// The station's mode: true = AUTO, false = MANUAL.
    virtual bool isAuto() const = 0;
    virtual void setAuto(bool on) = 0;
    virtual bool isPlaying() const = 0;
    /// The track on air, if any.
    virtual std::optional<Track> nowPlaying() const = 0;
    /// Seconds left of the item on air.
    virtual double remaining() const = 0;
    /// Writes the one operator-facing status line.
    virtual void setStatus(const QString& text) = 0;

    /// Loads the idle deck and starts it; true when it plays. Announces trackStarted() before
    /// it returns; an unreadable file sets the engine's own status and gives false.
    virtual bool startTrack(const Track& track, const Transition& transition) = 0;
    /// The song on air with its cue-in moved to where it plays now; none when nothing plays
    /// or fewer than `minimumRemaining` seconds are left.
    virtual std::optional<Track> resumeSnapshot(double minimumRemaining) = 0;

Q_SIGNALS:
    /// From inside every successful start.
    void trackStarted(const Track& track);
    /// Every engine tick.
    void ticked(Date now);
    /// A song that waited under an item took the air again.
    void songResumed(const Track& track);
};

} // namespace quorvane
