#pragma once

#include "core/Models.h"

#include <QHash>
#include <QString>
#include <QUuid>

#include <optional>
#include <variant>
#include <vector>

namespace quorvane {

/// The Auto DJ's rules that need no store: how queue items are timed, when a fixed-time
/// start is due, how the memories of fired starts are keyed and thinned, what the items it
/// makes look like, and how the window's drag payloads read. Pure functions, any thread.
namespace autodj {

/// A fixed-time start is taken this many seconds before its time at the earliest...
inline constexpr double kEarliest = 0.03;
/// ...and still played this many seconds after it; later it is recorded and skipped.
inline constexpr double kLatest = 120.0;
/// The planned start of a queued item is only rewritten when it moved by this much.
inline constexpr double kRetimeHysteresis = 0.5;
/// A fixed-time head further ahead than this is bridged by a filler.
inline constexpr double kFillerLead = 0.5;
/// A started item further than this from its planned start re-plans the queue.
inline constexpr double kDriftLimit = 8.0;
/// How far ahead a refill plans at least, and how many items one refill adds at most.
inline constexpr double kRefillHorizon = 180.0;
inline constexpr int kRefillMaxAdditions = 40;
/// An interrupted song is resumed only when at least this much of it is left.
inline constexpr double kResumeMinimum = 5.0;
/// The event memory is thinned to the last half hour once it holds more than this.
inline constexpr int kEventMemoryLimit = 512;
inline constexpr double kEventMemoryKeep = 1800.0;

enum class Due {
    notYet,  ///< more than kEarliest ahead: nothing is recorded
    play,    ///< within the window: recorded and a candidate
    tooLate, ///< more than kLatest behind: recorded, never played
};
/// Where a lateness (now − due time, seconds) falls.
Due classify(double lateness);

/// The overlap of a transition: a crossfade without a length lasts the settings' crossfade.
double overlapSeconds(const Transition& transition, const TransitionSettings& settings);

/// The queue depth a refill aims for from the "queueDepth" setting; below 2 counts as 1.
qint64 refillDepth(qint64 setting);

/// How far one planned item moves the planning time: its playing length less the overlap
/// of its own transition, but at least one second.
double planAdvance(const Track& track, const Transition& transition, const TransitionSettings& settings);

/// How far an item coming in with `transition` overlaps the one before it, as the engine
/// will really start it: its lead time on a segment of `previousLength` seconds, which a
/// short item (a sweeper, a drop) caps well below the transition's own seconds.
double engineOverlap(double previousLength, const Transition& transition, const TransitionSettings& settings);

/// Gives each item its expected start, the first one entering at `firstEnd` (the end of what
/// is on air, a segment of `onAirLength` seconds) less the overlap the engine will make;
/// fixed-time Auto DJ items start at their time; nothing starts before `now`. A planned start
/// is only rewritten when it moved by kRetimeHysteresis or more, so the published queue stays
/// quiet between real changes; `changed` tells whether any was. Returns the moment the last
/// item ends (`firstEnd` for an empty queue).
Date retime(std::vector<QueueItem>& queue, Date now, Date firstEnd, double onAirLength,
            const TransitionSettings& settings, bool* changed = nullptr);

/// Removes every Auto DJ item; operator items keep their order. Returns whether any went.
bool removeAutoItems(std::vector<QueueItem>& queue);

/// The memory key prefix of the hard triggers of the calendar hour holding `t`
/// ("day-hour-", Monday = 0, local time).
QString triggerKeyPrefix(Date t);
/// The memory key of one occurrence of a timed event (its time in whole seconds).
QString eventKey(qint64 eventID, Date occurrence);
/// Keeps only the occurrences later than now − kEventMemoryKeep once the memory holds more
/// than kEventMemoryLimit entries.
void thinEventMemory(QHash<QString, Date>& memory, Date now);

/// An item the operator put in the queue (a drop, a list append): the default crossfade.
QueueItem operatorItem(const Track& track);
/// The rest of a song cut by a hard start, queued to follow it.
QueueItem resumeItem(const Track& snapshot);

/// A drag payload of the window: "track:" + a library track id, or "queue:" + a queue item id.
struct TrackPayload {
    int64_t trackID;
};
struct QueuePayload {
    QUuid itemID;
};
using DropPayload = std::variant<std::monostate, TrackPayload, QueuePayload>;
/// Reads one payload; anything malformed gives std::monostate.
DropPayload parseDropPayload(const QString& text);

/// Status texts of the Auto DJ, written to the engine's status line.
QString driftStatus(double drift);
QString emptyQueueStatus();
QString triggerNoTrackStatus(int slotIndex, const QString& clockName);
QString eventNoTrackStatus(const QString& eventName);
QString eventQueuedStatus(const QString& eventName);

} // namespace autodj
} // namespace quorvane
