// The hour simulation of the clock editor: the planner's own walk over one hour of one clock,
// with the clock's hard triggers fired at their times as the Auto DJ fires them, and the
// slots checked against the library first.
#include "scheduling/ClockPlanner.h"

#include "core/Clock.h"
#include "library/LibraryStore.h"
#include "scheduling/AutoDJRules.h"

#include <algorithm>

namespace quorvane {

namespace {

/// How far the planned hour may end past or before the top of the next without a warning.
constexpr double kOverrunTolerance = 1.0;
constexpr double kUnfilledTolerance = 4.0;
/// An item never overlaps the one before it by more than this share of its own length.
constexpr double kMaxOverlapShare = 0.4;

QStringList slotWarnings(const HourClock& clock, const LibraryStore& library)
{
    QStringList warnings;
    for (size_t i = 0; i < clock.slots.size(); ++i) {
        const ClockSlot& slot = clock.slots[i];
        const QString n = QString::number(i + 1);
        if (slot.trackID) {
            if (!library.track(*slot.trackID))
                warnings << "Slot " + n +
                                ": its fixed track was removed from the library \u2014 it will fall back to "
                                "picking "
                                "from the category.";
            continue;
        }
        const std::optional<int64_t> category = slot.subcategoryID ? slot.subcategoryID : slot.categoryID;
        if (library.pools().poolView(slot.type, category).empty())
            warnings << "Slot " + n + ": no tracks tagged \u201c" +
                            (slot.type ? label(*slot.type) : QStringLiteral("any type")) + "\u201d in " +
                            library.path(category) + ".";
    }
    return warnings;
}

/// A hard-start slot of the clock that fires within the hour.
struct Trigger {
    double at;
    size_t index;
};

/// The clock's hard triggers in the order they fire. Of several set for the same second the
/// Auto DJ plays the first and counts the others as fired.
std::vector<Trigger> triggersOf(const HourClock& clock)
{
    std::vector<Trigger> triggers;
    for (size_t i = 0; i < clock.slots.size(); ++i)
        if (const std::optional<int>& at = clock.slots[i].hardStart; at && *at >= 0 && *at < 3600)
            triggers.push_back({double(*at), i});
    std::stable_sort(triggers.begin(), triggers.end(),
                     [](const Trigger& a, const Trigger& b) { return a.at < b.at; });
    triggers.erase(std::unique(triggers.begin(), triggers.end(),
                               [](const Trigger& a, const Trigger& b) { return a.at == b.at; }),
                   triggers.end());
    return triggers;
}

/// `track` ending `played` seconds after its cue-in, as a cut leaves it on air.
Track cutAfter(Track track, double played)
{
    track.cueOut = std::max(0.0, track.cueIn) + played;
    return track;
}

/// `track` starting `played` seconds after its cue-in, as the resumed rest of a cut song.
Track resumedAfter(Track track, double played)
{
    track.cueIn = std::max(0.0, track.cueIn) + played;
    return track;
}

} // namespace

std::optional<Track> ClockPlanner::triggerTrack(const ClockSlot& slot, const QSet<int64_t>& avoid,
                                                const TrackSelector::PlayTimes& plays) const
{
    const std::optional<int64_t> category = slot.subcategoryID ? slot.subcategoryID : slot.categoryID;
    const std::vector<const Track*>& pool = m_library.pools().poolView(slot.type, category);
    if (slot.trackID) {
        if (std::optional<Track> fixed = m_library.track(*slot.trackID))
            return fixed;
        return TrackSelector::nextOf(pool, m_settings.order, &plays);
    }
    std::vector<const Track*> candidates;
    for (const Track* t : pool)
        if (!avoid.contains(t->id))
            candidates.push_back(t);
    return TrackSelector::nextOf(candidates.empty() ? pool : candidates, m_settings.order, &plays);
}

Simulation ClockPlanner::simulate(const HourClock& clock) const
{
    Simulation result;
    result.warnings = slotWarnings(clock, m_library);

    const Date top = hourStart(now());
    const Date hourEnd = top + 3600;
    std::optional<PlanCursor> cursor = PlanCursor{top, 0, false};
    Date t = top;
    QSet<int64_t> avoid;
    QHash<QString, Date> artistLastUsed;
    QHash<QString, Date> albumLastUsed;
    TrackSelector::PlayTimes plays;
    QString previousArtist;
    const auto list = [&](const Track& track, const QString& source, Date start, bool isHard) {
        result.lines.push_back({QUuid::createUuid(), start - top, track, source, isHard});
        avoid.insert(track.id);
        plays.insert(track.id, start);
        if (!track.artist.isEmpty())
            artistLastUsed.insert(separationKey(track.artist), start);
        if (!track.album.isEmpty())
            albumLastUsed.insert(separationKey(track.album), start);
        previousArtist = track.artist;
    };
    // The start of the last listed line, for a trigger that cuts it.
    Date lastStart = top;

    const std::vector<Trigger> triggers = triggersOf(clock);
    size_t nextTrigger = 0;
    // Every pass lists at least one line that moves `t` on by a share of a half-second floor, or
    // fires a trigger, so the walk ends with the hour.
    while (t < hourEnd || nextTrigger < triggers.size()) {
        std::optional<PlannedItem> item;
        Date start = 0;
        if (t < hourEnd) {
            item = next(
                {cursor, t, avoid, previousArtist, false, &clock, artistLastUsed, albumLastUsed, &plays});
            if (item && item->cursorAfter.hourStart > top)
                item.reset(); // the plan has moved into the next hour
            if (item) {
                const double overlap =
                    std::min(kMaxOverlapShare * playingLength(item->track),
                             autodj::overlapSeconds(item->transition, m_settings.transitions));
                start = result.lines.empty() ? top : std::max(top, t - overlap);
            }
        }

        // A trigger due before the planned item starts takes the air first, as the Auto DJ
        // fires it on its tick; the planned item is not played.
        if (nextTrigger < triggers.size() && (!item || top + triggers[nextTrigger].at <= start)) {
            const Trigger trigger = triggers[nextTrigger++];
            const ClockSlot& slot = clock.slots[trigger.index];
            const std::optional<Track> track = triggerTrack(slot, avoid, plays);
            if (!track)
                continue; // the Auto DJ says so on the status line and plays on
            const Date at = top + trigger.at;
            const Transition transition = resolveTransition(slot.transition, slot.stay, slot.overlapSeconds,
                                                            true, m_settings.transitions);
            const bool cuts =
                transition.kind == Transition::Kind::crossfade || transition.kind == Transition::Kind::cut;
            // What the trigger cuts: the line on air at its time, which ends there, and comes
            // back after the trigger when enough of it is left.
            std::optional<Track> resumed;
            if (cuts && !result.lines.empty() && t > at) {
                SimLine& onAir = result.lines.back();
                const double played = at - lastStart;
                if (t - at >= autodj::kResumeMinimum)
                    resumed = resumedAfter(onAir.track, played);
                onAir.track = cutAfter(onAir.track, played);
                t = at;
            }
            list(*track, label(clock, slot, trigger.index), at, true);
            lastStart = at;
            const Date triggerEnd = at + playingLength(*track);
            // Under a duck, side-chain or under trigger the song plays on and takes the air back.
            t = cuts ? triggerEnd : std::max(t, triggerEnd);
            if (resumed) {
                const QueueItem rest = autodj::resumeItem(*resumed);
                const double length = playingLength(rest.track);
                const Date restStart = std::max(
                    top, t - std::min(kMaxOverlapShare * length,
                                      autodj::overlapSeconds(rest.transition, m_settings.transitions)));
                list(rest.track, rest.source, restStart, false);
                lastStart = restStart;
                t = restStart + length;
            }
            // The plan goes on after the trigger's slot.
            cursor = PlanCursor{top, int(trigger.index) + 1, false};
            continue;
        }
        if (!item)
            break;

        list(item->track, item->source, start, item->hardAt.has_value());
        lastStart = start;
        t = start + playingLength(item->track);
        cursor = item->cursorAfter;
    }

    const double total = t - top;
    if (total > 3600 + kOverrunTolerance)
        result.warnings << QString::asprintf("The hour overruns by %.0f s", total - 3600) +
                               QStringLiteral(" \u2014 the next hard trigger will fade the last item out.");
    if (total < 3600 - kUnfilledTolerance && !result.lines.empty())
        result.warnings << QString::asprintf("%.0f s left unfilled at the end of the hour", 3600 - total) +
                               QStringLiteral(" \u2014 add shorter jingles/sweepers.");
    if (result.lines.empty())
        result.warnings << QStringLiteral(
            "This clock produced nothing. Check that tracks exist with the matching type and category.");
    return result;
}

} // namespace quorvane
