/*
 * Holds the timing and queue rules of the Auto DJ as free functions that work on their arguments
 * and keep no state. Queue times come from retime(), which chains each item to the end of the one
 * before, while planAdvance() gives the rougher step used as items are added. The rest builds
 * memory keys, operator items and status texts, and parses drag-and-drop payloads. Times and
 * lengths are in seconds.
 */
#include "scheduling/AutoDJRules.h"

#include "core/Calendar.h"
#include "playout/PlayoutRules.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace quorvane::autodj {

// Lateness is negative before the due time. Both limits still play: exactly kEarliest early or
// exactly kLatest late gives Due::play.
Due classify(double lateness)
{
    if (lateness < -kEarliest)
        return Due::notYet;
    return lateness <= kLatest ? Due::play : Due::tooLate;
}

double overlapSeconds(const Transition& transition, const TransitionSettings& settings)
{
    switch (transition.kind) {
    case Transition::Kind::crossfade:
        // A crossfade without its own length takes the station's setting, but an explicit 0 stays
        // 0. The kinds below have no such fallback and overlap by nothing when no length is given.
        return transition.seconds ? *transition.seconds : settings.crossfadeSeconds;
    case Transition::Kind::duck:
    case Transition::Kind::sidechain:
    case Transition::Kind::under:
        return transition.seconds.value_or(0);
    case Transition::Kind::cut:
        return 0;
    }
    return 0;
}

qint64 refillDepth(qint64 setting)
{
    // Settings of 1, 0 or below all give 1, so a refill aims for at least one item.
    return setting < 2 ? 1 : setting;
}

double planAdvance(const Track& track, const Transition& transition, const TransitionSettings& settings)
{
    // A 200 s track with a 5 s crossfade advances the plan by 195 s. A 3 s track would give -2,
    // and the floor of 1 keeps the plan's end moving forward.
    return std::max(1.0, playingLength(track) - overlapSeconds(transition, settings));
}

double engineOverlap(double previousLength, const Transition& transition, const TransitionSettings& settings)
{
    return PlayoutRules::leadTime(previousLength, transition, settings.crossfadeSeconds);
}

// With firstEnd 1040 and an overlap of 5, the first item starts at 1035; at 200 s long it ends at
// 1235, from which the next is timed. An empty queue returns firstEnd.
Date retime(std::vector<QueueItem>& queue, Date now, Date firstEnd, double onAirLength,
            const TransitionSettings& settings, bool* changed)
{
    if (changed)
        *changed = false;
    Date t = firstEnd;
    double previousLength = onAirLength;
    for (QueueItem& item : queue) {
        Date start = t - engineOverlap(previousLength, item.transition, settings);
        // A fixed time replaces the chained one, whether that leaves a gap or cuts into the item
        // before. Once it has passed, the next step moves the start to `now`.
        if (item.isAuto && item.hardAt)
            start = *item.hardAt;
        start = std::max(start, now);
        // Small shifts are not stored, which spares listeners a change signal. The chain goes on
        // from the fresh `start`, so skipped shifts do not add up along the queue.
        if (!item.plannedStart || std::abs(*item.plannedStart - start) >= kRetimeHysteresis) {
            item.plannedStart = start;
            if (changed)
                *changed = true;
        }
        previousLength = playingLength(item.track);
        t = start + previousLength;
    }
    return t;
}

bool removeAutoItems(std::vector<QueueItem>& queue)
{
    const auto removed = std::erase_if(queue, [](const QueueItem& item) { return item.isAuto; });
    return removed > 0;
}

QString triggerKeyPrefix(Date t)
{
    const Calendar::LocalTime local = Calendar::local(t);
    // The closing dash keeps hour 1 from also matching the keys of hour 12. Only weekday and hour
    // are included, so the same prefix returns a week later.
    return QStringLiteral("%1-%2-").arg(Calendar::mondayBasedDay(local.weekday)).arg(local.hour);
}

QString eventKey(qint64 eventID, Date occurrence)
{
    // Fractions are cut off, so occurrences at 1000.2 and 1000.9 of event 7 share the key
    // "7-1000".
    return QStringLiteral("%1-%2").arg(eventID).arg(qint64(std::trunc(occurrence)));
}

void thinEventMemory(QHash<QString, Date>& memory, Date now)
{
    if (memory.size() <= kEventMemoryLimit)
        return;
    const Date keepAfter = now - kEventMemoryKeep;
    // Entries go by age alone, so the memory may stay above the limit when all of them are recent.
    memory.removeIf([keepAfter](const QHash<QString, Date>::iterator it) { return it.value() <= keepAfter; });
}

QueueItem operatorItem(const Track& track)
{
    QueueItem item;
    item.track = track;
    item.source = QStringLiteral("Manual");
    item.transition = Transition::crossfade();
    return item;
}

QueueItem resumeItem(const Track& snapshot)
{
    // No cursorAfter is filled in, so trackStarted() does not replan from this item's start.
    QueueItem item;
    item.track = snapshot;
    item.source = QStringLiteral("Resuming after trigger");
    item.transition = Transition::crossfade();
    return item;
}

// Anything malformed gives the variant's default, which callers must tell apart from a track or a
// queue row. Prefixes are case-sensitive.
DropPayload parseDropPayload(const QString& text)
{
    static const QString trackPrefix = QStringLiteral("track:");
    static const QString queuePrefix = QStringLiteral("queue:");
    // Digits only, with an optional sign: no blanks, no hex, no exponent. Anchored on the
    // whole text, since "$" alone would let a final line feed through.
    static const QRegularExpression integer(
        QRegularExpression::anchoredPattern(QStringLiteral("[+-]?[0-9]+")));
    // The bare 36-character form; braces or other wrappings are not a queue row's payload.
    static const QRegularExpression uuid(QRegularExpression::anchoredPattern(
        QStringLiteral("[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}")));

    if (text.startsWith(trackPrefix)) {
        const QString rest = text.mid(trackPrefix.size());
        if (!integer.match(rest).hasMatch())
            return {};
        bool ok = false;
        const qlonglong id = rest.toLongLong(&ok);
        // The pattern sets no limit on digits, so a number too large for 64 bits is caught only
        // here.
        if (!ok)
            return {};
        return TrackPayload{id};
    }
    if (text.startsWith(queuePrefix)) {
        const QString rest = text.mid(queuePrefix.size());
        if (!uuid.match(rest).hasMatch())
            return {};
        return QueuePayload{QUuid::fromString(rest)};
    }
    return {};
}

QString driftStatus(double drift)
{
    // The sign is always shown and the value rounded to whole seconds: 45.4 reads "+45 s".
    return QString::asprintf("Queue re-timed to stay on the clock (%+.0f s)", drift);
}

QString emptyQueueStatus()
{
    return QStringLiteral("Queue is empty — add tracks or check your clocks");
}

QString triggerNoTrackStatus(int slotIndex, const QString& clockName)
{
    // Slots count from 0 in code and from 1 on screen. Both values go into one arg() call, so a
    // "%1" inside a clock name is not replaced in turn.
    return QStringLiteral("Hard trigger at slot %1 of “%2” had no track to play")
        .arg(QString::number(slotIndex + 1), clockName);
}

QString eventNoTrackStatus(const QString& eventName)
{
    return QStringLiteral("Timed event “%1” had nothing to play").arg(eventName);
}

QString eventQueuedStatus(const QString& eventName)
{
    return QStringLiteral("“%1” queued to play next").arg(eventName);
}

} // namespace quorvane::autodj
