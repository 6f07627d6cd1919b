// The Auto DJ's fixed-time starts: the hard triggers of the hour clocks, queued fixed-time
// items and timed events, and the resume of the song they cut.
#include "scheduling/AutoDJ.h"

#include "scheduling/ClockPlanner.h"
#include "scheduling/ClockStore.h"
#include "library/LibraryStore.h"
#include "scheduling/TimedEventStore.h"
#include "library/TrackSelector.h"

namespace quorvane {

namespace {

// A due hard start: its place in the clock's slot list and its lateness in seconds, slightly
// negative when it is taken just ahead of its time.
struct Candidate {
    int index = -1;
    double lateness = 0;
};

/// Keeps the least late candidate; on a tie the one found first.
void consider(std::optional<Candidate>& best, int index, double lateness)
{
    if (!best || lateness < best->lateness)
        best = Candidate{index, lateness};
}

} // namespace

// Blocked tracks are left out only while something else remains. When the whole pool is blocked,
// the choice is made from the full pool, so blocking alone never leaves a start without a track.
std::optional<Track> AutoDJ::pick(std::optional<TrackType> type, std::optional<int64_t> category) const
{
    const std::vector<Track> pool = m_library.pools().pool(type, category);
    const QSet<int64_t> blocked = blockedIDs();
    std::vector<Track> candidates;
    for (const Track& track : pool)
        if (!blocked.contains(track.id))
            candidates.push_back(track);
    return TrackSelector::next(candidates.empty() ? pool : candidates, plannerSettings().order);
}

std::optional<Track> AutoDJ::snapshotFor(const Transition& transition)
{
    // Under a duck, side-chain or under item the song keeps playing and takes the air again.
    if (transition.kind != Transition::Kind::crossfade && transition.kind != Transition::Kind::cut)
        return std::nullopt;
    return m_engine.resumeSnapshot(autodj::kResumeMinimum);
}

// Raises m_holdRefill for the length of the start, because the callers queue the resume item and
// move m_planCursor only after it returns. The earlier value is put back rather than false, so a
// hold already in force survives.
bool AutoDJ::startFixed(const Track& track, const Transition& transition)
{
    const bool held = m_holdRefill;
    m_holdRefill = true;
    const bool started = m_engine.startTrack(track, transition);
    m_holdRefill = held;
    return started;
}

// Starts at most one trigger per call, the least late, but records every slot that has come due.
// With hard starts at 0 and 60 seconds and a first check 90 seconds into the hour, the latenesses
// are 90 and 30: the second plays, and the first is not tried again.
bool AutoDJ::fireDueHardTriggers(Date now)
{
    const HourClock* clock = m_clocks.clockFor(now);
    if (!clock)
        return false;
    const Date hourStart = ClockPlanner::hourStart(now);
    const QString prefix = autodj::triggerKeyPrefix(now);
    // Only the current hour is remembered.
    m_firedTriggers.removeIf([&prefix](const QString& key) { return !key.startsWith(prefix); });

    std::optional<Candidate> best;
    for (int i = 0; i < int(clock->slots.size()); ++i) {
        const ClockSlot& slot = clock->slots[size_t(i)];
        if (!slot.hardStart)
            continue;
        // For slot 3 in the hour from 14:00 on a Monday the key is "0-14-3".
        const QString key = prefix + QString::number(i);
        if (m_firedTriggers.contains(key))
            continue;
        // hardStart counts seconds from the top of the hour: with 1800, a check at 1810 gives 10
        // and may play, while one at 1925 gives 125, past kLatest, and is only recorded.
        const double lateness = now - (hourStart + *slot.hardStart);
        const autodj::Due due = autodj::classify(lateness);
        if (due == autodj::Due::notYet)
            continue;
        // Recorded before anything starts, so a trigger that finds no track or fails to start is
        // not retried on the next check.
        m_firedTriggers.insert(key);
        if (due == autodj::Due::play)
            consider(best, i, lateness);
    }
    if (!best)
        return false;
    // Copies: the clock store may replace its clocks while the trigger starts.
    const ClockSlot slot = clock->slots[size_t(best->index)];
    const QString name = clock->name;
    return fire(slot, best->index, hourStart, name);
}

bool AutoDJ::fire(const ClockSlot& slot, int index, Date hourStart, const QString& clockName)
{
    const std::optional<int64_t> category = slot.subcategoryID ? slot.subcategoryID : slot.categoryID;
    std::optional<Track> track;
    if (!slot.trackID) {
        track = pick(slot.type, category);
    } else {
        // A fixed track the library does not return gives way to one from the slot's own type and
        // category.
        track = m_library.track(*slot.trackID);
        if (!track)
            track = TrackSelector::next(m_library.pools().pool(slot.type, category), plannerSettings().order);
    }
    // Leaves before the queue is touched, so the existing plan stays when there is nothing to
    // play.
    if (!track) {
        m_engine.setStatus(autodj::triggerNoTrackStatus(index, clockName));
        return false;
    }

    dropAutoItems();
    m_lastPopped.reset();
    const Transition transition = resolveTransition(slot.transition, slot.stay, slot.overlapSeconds, true,
                                                    plannerSettings().transitions);
    // Taken before startFixed(), while the song about to be cut is still the one on air.
    const std::optional<Track> snapshot = snapshotFor(transition);
    if (!startFixed(*track, transition))
        return false;
    if (snapshot)
        queueResume(*snapshot);
    // The plan goes on after the trigger's slot.
    m_planCursor = PlanCursor{hourStart, index + 1, false};
    // Comes last, once the resume item and the new cursor are in place.
    refill();
    return true;
}

// Here index is a place in m_queue, not a clock slot as in fire().
void AutoDJ::fireHardTrigger(int index)
{
    if (index < 0 || index >= int(m_queue.size()))
        return;
    // Planned items in front of it go; operator items stay and play after it.
    std::vector<QueueItem> rest;
    rest.reserve(m_queue.size());
    // With planned A, operator B, the trigger C and planned D queued and index 2, B and D remain:
    // items behind the trigger stay whatever their kind.
    for (size_t i = 0; i < m_queue.size(); ++i)
        if (i > size_t(index) || (i < size_t(index) && !m_queue[i].isAuto))
            rest.push_back(m_queue[i]);
    // Copied out, since the assignment to m_queue below destroys the original.
    const QueueItem item = m_queue[size_t(index)];
    m_lastPopped = item;
    m_queue = std::move(rest);
    Q_EMIT queueChanged();

    // The failed item has already left the queue, so the new attempt cannot take it from there
    // again.
    if (!m_engine.startTrack(item.track, item.transition)) {
        m_lastPopped.reset();
        attemptStarts();
    }
}

// Works as fireDueHardTriggers() does, but across all enabled events and their occurrences; on
// equal lateness the one found first wins.
bool AutoDJ::fireDueEvents(Date now)
{
    std::optional<TimedEvent> winner;
    double winnerLateness = 0;
    for (const TimedEvent& event : m_events.events()) {
        if (!event.enabled)
            continue;
        for (const Date occurrence : event.dueOccurrences(now)) {
            const QString key = autodj::eventKey(event.id, occurrence);
            if (m_firedEvents.contains(key))
                continue;
            const double lateness = now - occurrence;
            const autodj::Due due = autodj::classify(lateness);
            if (due == autodj::Due::notYet)
                continue;
            m_firedEvents.insert(key, occurrence);
            if (due == autodj::Due::play && (!winner || lateness < winnerLateness)) {
                winner = event;
                winnerLateness = lateness;
            }
        }
    }
    // An entry dropped here is at least kEventMemoryKeep (1800 s) old, far beyond kLatest (120 s),
    // so forgetting it cannot make its occurrence play again.
    autodj::thinEventMemory(m_firedEvents, now);
    return winner ? play(*winner) : false;
}

// Returns true only when an interrupting event has started. An event that is merely queued gives
// false, although it has been dealt with.
bool AutoDJ::play(const TimedEvent& event)
{
    const std::optional<Track> track =
        event.trackID ? m_library.track(*event.trackID) : pick(std::nullopt, event.categoryID);
    if (!track) {
        m_engine.setStatus(autodj::eventNoTrackStatus(event.name));
        return false;
    }

    if (!event.interrupt) {
        QueueItem item;
        item.track = *track;
        item.source = QStringLiteral("Manual");
        item.transition = resolveTransition(event.transition, event.stay, event.overlapSeconds, false,
                                            plannerSettings().transitions);
        // Goes to the front, to follow what is on air; the items behind it shift, hence the
        // retiming.
        m_queue.insert(m_queue.begin(), item);
        Q_EMIT queueChanged();
        retimeQueue();
        m_engine.setStatus(autodj::eventQueuedStatus(event.name));
        return false;
    }

    dropAutoItems();
    m_lastPopped.reset();
    const Transition transition = resolveTransition(event.transition, event.stay, event.overlapSeconds, true,
                                                    plannerSettings().transitions);
    const std::optional<Track> snapshot = snapshotFor(transition);
    if (!startFixed(*track, transition))
        return false;
    if (snapshot)
        queueResume(*snapshot);
    // Unlike a trigger, an event has no place in the clock: plan again from where it stands.
    m_planCursor.reset();
    if (m_engine.isAuto())
        refill();
    return true;
}

// Puts the rest of the song ahead of everything queued, operator items included, so it directly
// follows the track that cut it. Called only after that track has started.
void AutoDJ::queueResume(const Track& snapshot)
{
    m_queue.insert(m_queue.begin(), autodj::resumeItem(snapshot));
    Q_EMIT queueChanged();
    retimeQueue();
}

} // namespace quorvane
