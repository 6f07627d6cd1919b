// The hour simulation of the clock editor: the planner's own walk over one hour of one clock,
// with the slots checked against the library first.
#include "scheduling/ClockPlanner.h"

#include "scheduling/AutoDJRules.h"
#include "core/Clock.h"
#include "library/LibraryStore.h"

#include <algorithm>

namespace quorvane {

namespace {

/// A run lists at most this many items.
constexpr int kMaxLines = 120;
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
        if (library.poolView(slot.type, category).empty())
            warnings << "Slot " + n + ": no tracks tagged \u201c" +
                            (slot.type ? label(*slot.type) : QStringLiteral("any type")) + "\u201d in " +
                            library.path(category) + ".";
    }
    return warnings;
}

} // namespace

Simulation ClockPlanner::simulate(const HourClock& clock) const
{
    Simulation result;
    result.warnings = slotWarnings(clock, m_library);

    const Date top = hourStart(now());
    std::optional<PlanCursor> cursor = PlanCursor{top, 0, false};
    Date t = top;
    QSet<int64_t> avoid;
    QHash<QString, Date> artistLastUsed;
    QHash<QString, Date> albumLastUsed;
    QString previousArtist;
    for (int i = 0; i < kMaxLines; ++i) {
        const std::optional<PlannedItem> item =
            next(cursor, t, avoid, previousArtist, false, &clock, artistLastUsed, albumLastUsed);
        if (!item || item->cursorAfter.hourStart > top)
            break;
        const double length = playingLength(item->track);
        const double overlap = std::min(kMaxOverlapShare * length, autodj::overlapSeconds(item->transition));
        const Date start = result.lines.empty() ? top : std::max(top, t - overlap);
        result.lines.push_back(
            {QUuid::createUuid(), start - top, item->track, item->source, item->hardAt.has_value()});
        t = start + length;

        avoid.insert(item->track.id);
        if (!item->track.artist.isEmpty())
            artistLastUsed.insert(separationKey(item->track.artist), start);
        if (!item->track.album.isEmpty())
            albumLastUsed.insert(separationKey(item->track.album), start);
        previousArtist = item->track.artist;
        cursor = item->cursorAfter;
        if (t - top >= 3600)
            break;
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
