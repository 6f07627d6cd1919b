#pragma once

#include "core/Models.h"
#include "library/TrackSelector.h"
#include "scheduling/PlannerSettings.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <functional>
#include <optional>
#include <vector>

namespace quorvane {

class ClockStore;
class LibraryStore;

/// The planner's answer for one queue position.
struct PlannedItem {
    Track track;
    QString source;
    Transition transition;
    /// A fixed start time; the planner never sets one.
    std::optional<Date> hardAt;
    /// The plan position after this item; the caller hands it back as the next cursor.
    PlanCursor cursorAfter;
};

/// One item of a simulated hour.
struct SimLine {
    QUuid id = QUuid::createUuid();
    /// Start of the item, seconds after the top of the hour.
    double offset = 0;
    /// The track as it airs: a song a hard trigger cuts ends there (its cue-out moved), and
    /// its resumed rest starts where it was cut (its cue-in moved), as the engine plays them.
    Track track;
    QString source;
    bool isHard = false;
};

/// A dry run of one hour of one clock.
struct Simulation {
    std::vector<SimLine> lines;
    QStringList warnings;
};

/// Decides what plays next: from the plan position after the last planned item and the time
/// the new item will start, it finds the hour's clock, walks its slots, picks a track from
/// the library under the repeat, artist and album separation rules and hands back the item
/// with the position after it. It keeps no plan state (the caller holds the cursor) and
/// steps over hard-start slots, which the Auto DJ fires at their time. Every call is bounded
/// to 24 steps and reads the stores afresh; the settings are the ones last handed over.
/// Main thread only.
class ClockPlanner {
public:
    /// `coldStartGrace`: how long after the top of an hour a fresh start still begins at the
    /// clock's first slot.
    ClockPlanner(const LibraryStore& library, const ClockStore& clocks, const PlannerSettings& settings,
                 double coldStartGrace = 30.0);

    const PlannerSettings& settings() const { return m_settings; }
    void setSettings(const PlannerSettings& settings) { m_settings = settings; }

    /// What one item is planned from.
    struct PlanRequest {
        /// None starts afresh.
        std::optional<PlanCursor> cursor;
        /// When the item will start.
        Date at = 0;
        /// Track ids to stay away from as far as the pool allows.
        QSet<int64_t> avoid;
        /// The artist planned just before.
        QString previousArtist;
        /// Apply the repeat rule against the library's play times.
        bool useHistory = true;
        /// Plan every hour with this clock and take the cursor as it is.
        const HourClock* forcedClock = nullptr;
        /// When each artist and album last played or was planned, keyed by separationKey().
        QHash<QString, Date> artistLastUsed;
        QHash<QString, Date> albumLastUsed;
        /// Plays of a dry run that rotation counts beside the library's (the Auto DJ passes none).
        const TrackSelector::PlayTimes* dryRunPlays = nullptr;
    };

    /// The next item, or none when nothing can be planned.
    std::optional<PlannedItem> next(const PlanRequest& plan) const;

    /// A jingle to bridge a gap of `gap` seconds, or none.
    std::optional<Track> filler(double gap, const QSet<int64_t>& avoid) const;

    /// One hour of `clock` from the top of the current hour, as the Auto DJ would air it but
    /// without history or side effects, with plain-language warnings: the planned items, and
    /// the hard triggers at their times cutting what they cut (with the cut song's rest after
    /// them, as the Auto DJ resumes it), each simulated play counted for rotation.
    Simulation simulate(const HourClock& clock) const;

    /// The start of the local hour that holds t.
    static Date hourStart(Date t);
    /// The key an artist or album is separated by: trimmed and lower-cased.
    static QString separationKey(const QString& text);

private:
    /// What one request asks of every pick it makes.
    struct Request {
        const QSet<int64_t>& avoid;
        Date at;
        const QString& previousArtist;
        bool useHistory;
        const QHash<QString, Date>& artistLastUsed;
        const QHash<QString, Date>& albumLastUsed;
        const TrackSelector::PlayTimes* plays;
    };
    /// A rule a pool's track must also meet (a block's room before a hard start); empty: none.
    using Fits = std::function<bool(const Track&)>;

    PlanCursor coldStart(Date hour, Date at, const HourClock* forcedClock) const;
    /// pick() from a pool of the library, narrowed by `fits`.
    std::optional<Track> pickFromPool(std::optional<TrackType> type, std::optional<int64_t> category,
                                      const Fits& fits, const Request& request) const;
    /// pick() in rotation order, which takes the track that has waited longest: walking the
    /// pool in that order, the first candidate no rule holds back is the answer, and when
    /// every candidate is held back by some rule, the first of each kind of candidate says
    /// which rules give way and what remains. Null when no track passes the repeat rule and
    /// the avoided ids: pick() then weighs how the repeat rule gives way.
    const Track* rotationPick(const std::vector<const Track*>& rotation, const Fits& fits,
                              const Request& request) const;
    std::optional<Track> pick(const std::vector<const Track*>& list, const Request& request) const;
    /// The track a hard-start slot fires with, as the Auto DJ picks it, the dry run's plays
    /// counted and `avoid` kept away from as far as the pool allows.
    std::optional<Track> triggerTrack(const ClockSlot& slot, const QSet<int64_t>& avoid,
                                      const TrackSelector::PlayTimes& plays) const;
    static double nextHardOffset(size_t index, const std::vector<ClockSlot>& slots);
    QString label(const HourClock& clock, const ClockSlot& slot, size_t index) const;
    /// The hashes of a track's separation keys, remembered by the track's place in the
    /// library's list while the library's tracks revision stands (pools are in list order, so
    /// the memo is read in order, and the tracks themselves are not touched): the pick tests
    /// every candidate of a pool against the few recent artists and albums, and a hash that
    /// matches one is confirmed on the text.
    struct SeparationKeys {
        size_t artistHash = 0;
        size_t albumHash = 0;
        bool filled = false;
    };
    /// The artist and album key hashes of a track.
    std::pair<size_t, size_t> keysOf(const Track& track) const;
    /// The artist rule, the album rule on what passed it, then the previous artist; each gives
    /// way when it would leave nothing.
    std::vector<const Track*> separated(const std::vector<const Track*>& list, Date at,
                                        const QString& previousArtist,
                                        const QHash<QString, Date>& artistLastUsed,
                                        const QHash<QString, Date>& albumLastUsed) const;

    const LibraryStore& m_library;
    const ClockStore& m_clocks;
    const double m_coldStartGrace;
    PlannerSettings m_settings;
    mutable std::vector<SeparationKeys> m_keys;
    mutable uint64_t m_keysRevision = 0;
};

} // namespace quorvane
