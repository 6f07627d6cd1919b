#pragma once

#include "scheduling/AutoDJRules.h"
#include "core/Models.h"
#include "scheduling/PlayoutLink.h"
#include "scheduling/PlannerSettings.h"
#include "core/UserDefaults.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QStringList>
#include <QUuid>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace quorvane {

class ClockPlanner;
class ClockStore;
class LibraryStore;
class NowPlayingCenter;
class TimedEventStore;
struct TimedEvent;

/// What makes the station run by itself. Owns the play queue and keeps it filled from the
/// hour-clock plan, hands the playout engine the next track and its transition whenever it
/// asks, learns from it when a track really started, keeps the queue's planned start times
/// current, and on every engine tick fires timed events, the hard triggers of the clocks and
/// queued fixed-time items, refills, and restarts an engine that fell idle.
///
/// Main thread only. The engine calls in synchronously through its hooks, which hold this
/// object weakly, so a start made here re-enters it (a pop, then the track-started report,
/// which may refill) before the start returns.
class AutoDJ : public QObject {
    Q_OBJECT
public:
    /// The rules the settings screen steps, each kept in the user default of its name.
    enum class Rule { queueDepth, repeatSeparationMinutes, artistSeparationMinutes, albumSeparationMinutes };

    /// Plans and times by `defaults`, followed as they change, and keeps its rules there.
    AutoDJ(LibraryStore& library, ClockStore& clocks, TimedEventStore& events, PlayoutLink& engine,
           NowPlayingCenter& nowPlaying, UserDefaults& defaults = UserDefaults::standard(),
           QObject* parent = nullptr);
    ~AutoDJ() override;

    /// The play queue, head first.
    const std::vector<QueueItem>& queue() const { return m_queue; }
    /// A direct edit by a screen, which then calls retimeQueue().
    void setQueue(std::vector<QueueItem> queue);
    /// The CLEAR key: an empty queue, and planning restarts from the clock's position.
    void clearQueue();
    /// Where the planner continues; none = from the clock's current position.
    const std::optional<PlanCursor>& planCursor() const { return m_planCursor; }

    /// The AUTO/MANUAL switch.
    void setAuto(bool on);
    /// Tops the queue up to the "queueDepth" setting and three minutes ahead.
    void refill();
    /// Recomputes the planned starts; returns when the last queued item ends.
    Date retimeQueue();
    /// Drops the Auto DJ's own items and plans again from the clock (in MANUAL only when
    /// forced). The memories of fired triggers and events are kept, so an edit of the plan
    /// never fires the same start twice.
    void rebuildAutoQueue(bool force);
    /// Drops the items whose tracks left the library.
    void pruneQueue();
    /// The operator's PLAY/NEXT: up to five start attempts from the head.
    void playNext();

    /// Hard triggers of the current hour that are due; true when one started a track.
    bool fireDueHardTriggers(Date now);
    /// Fires one hard-trigger slot of the clock; true when its track started.
    bool fire(const ClockSlot& slot, int index, Date hourStart, const QString& clockName);
    /// Starts the queued fixed-time item at `index`, dropping the Auto DJ items before it.
    void fireHardTrigger(int index);
    /// Timed events that are due; true when one interrupted and started a track.
    bool fireDueEvents(Date now);
    /// Plays or queues one event (also the events screen's Play Now); true only when it
    /// interrupted and its track started.
    bool play(const TimedEvent& event);
    /// Queues the rest of an interrupted song to follow what interrupted it.
    void queueResume(const Track& snapshot);

    /// Library tracks dropped on the queue are appended as operator items.
    void handleDrop(const QStringList& payloads);
    /// A track or queue row dropped on a deck goes to the head and, on the deck on air or an
    /// idle engine, starts at once.
    void dropOnDeck(const QStringList& payloads, bool playNow);
    void moveToTop(const QUuid& id);

    /// The engine's next-item hook: pops the head (or bridges a fixed time with a filler).
    std::optional<std::pair<Track, Transition>> takeNext();
    /// Follows the engine's trackStarted().
    void trackStarted(const Track& track);
    /// Follows the engine's ticked().
    void tick(Date now);
    /// The tracks that are queued or on air, which pickers avoid.
    QSet<int64_t> blockedIDs() const;
    /// What the planner plans by now, for a dry run that should plan as the Auto DJ would.
    const PlannerSettings& plannerSettings() const;

    int rule(Rule rule) const;
    /// Stores a rule as it is given; the next plan follows it.
    void setRule(Rule rule, int value);
    static QString ruleKey(Rule rule);
    SelectionOrder selectionOrder() const { return plannerSettings().order; }
    void setSelectionOrder(SelectionOrder order);

Q_SIGNALS:
    void queueChanged();
    /// A rule or the selection order changed, wherever it was set.
    void rulesChanged();

private:
    /// Up to five starts through the engine's next-item hook; true when one played.
    bool attemptStarts();
    /// Starts a hard trigger's or interrupting event's track, holding back the refill of the
    /// track-started report: the caller moves the plan position first and refills itself.
    bool startFixed(const Track& track, const Transition& transition);
    /// The rest of the song on air, for transitions that take it off the air.
    std::optional<Track> snapshotFor(const Transition& transition);
    void songResumed(const Track& track);
    std::optional<Track> head() const;
    std::optional<Track> pick(std::optional<TrackType> type, std::optional<int64_t> category) const;
    void dropAutoItems();

    LibraryStore& m_library;
    ClockStore& m_clocks;
    TimedEventStore& m_events;
    PlayoutLink& m_engine;
    NowPlayingCenter& m_nowPlaying;
    UserDefaults& m_defaults;
    std::unique_ptr<ClockPlanner> m_planner;

    std::vector<QueueItem> m_queue;
    std::optional<PlanCursor> m_planCursor;
    std::optional<QueueItem> m_lastPopped;
    Date m_idleRetry = -1e300;
    Date m_nextRefillCheck = -1e300;
    QSet<QString> m_firedTriggers;
    QHash<QString, Date> m_firedEvents;
    bool m_holdRefill = false;
};

} // namespace quorvane
