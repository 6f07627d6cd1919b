/*
 * Chooses the next track for the station, either at random or by rotation. next() only builds a
 * list of pointers into the caller's vector and hands it to nextOf(), where the choice is made and
 * the winner copied out.
 */
#include "library/TrackSelector.h"

#include "core/StationDefaults.h"

#include <QRandomGenerator>

namespace quorvane {

QString rawValue(SelectionOrder order)
{
    return order == SelectionOrder::random ? QStringLiteral("random") : QStringLiteral("rotate");
}

namespace TrackSelector {

SelectionOrder order(const UserDefaults& defaults)
{
    return settings::selectionOrder.read(defaults) == QStringLiteral("random") ? SelectionOrder::random
                                                                               : SelectionOrder::rotate;
}

std::optional<Track> next(const std::vector<Track>& candidates, SelectionOrder order)
{
    std::vector<const Track*> pointers;
    pointers.reserve(candidates.size());
    for (const Track& t : candidates)
        pointers.push_back(&t);
    return nextOf(pointers, order);
}

std::optional<Track> nextOf(const std::vector<const Track*>& candidates, SelectionOrder order,
                            const PlayTimes* plays)
{
    // Must come first: front() on an empty vector is undefined, and a random draw needs at least
    // one index.
    if (candidates.empty())
        return std::nullopt;
    if (order == SelectionOrder::random)
        return *candidates[size_t(QRandomGenerator::system()->bounded(quint64(candidates.size())))];
    const Track* best = candidates.front();
    // With equal times, ids 7 and 3 give 3, whichever comes first in the list.
    for (const Track* t : candidates)
        if (waitedLonger(*t, *best, plays))
            best = t;
    return *best;
}

} // namespace TrackSelector

} // namespace quorvane
