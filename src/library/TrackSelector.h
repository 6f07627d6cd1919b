#pragma once

#include "core/Models.h"

#include <QHash>
#include <QString>

#include <algorithm>
#include <optional>
#include <vector>

namespace quorvane {

class UserDefaults;

/// How the station picks one track out of a candidate list.
enum class SelectionOrder { rotate, random };

inline constexpr SelectionOrder kAllSelectionOrders[] = {SelectionOrder::rotate, SelectionOrder::random};

/// The stored text of an order ("rotate", "random").
QString rawValue(SelectionOrder order);

/// Picks one track of a list of candidates, by rotation (the one that has waited longest) or at
/// random, in the order its caller read from the station setting "selectionOrder". No state;
/// main thread.
namespace TrackSelector {

/// The setting as `defaults` hold it: exactly "random" gives random, anything else rotate.
SelectionOrder order(const UserDefaults& defaults);

/// Plays that count beside the library's own, by track id: the plays of a dry run of an
/// hour, which marks nothing played in the library.
using PlayTimes = QHash<int64_t, Date>;

/// When `track` was last played, counting `plays` (none: the library's time alone).
inline Date lastPlayed(const Track& track, const PlayTimes* plays)
{
    if (!plays)
        return track.lastPlayed;
    const auto it = plays->constFind(track.id);
    return it == plays->constEnd() ? track.lastPlayed : std::max(track.lastPlayed, *it);
}

/// Rotation's order: true when `a` has waited longer than `b` (never played first, ties
/// going to the smaller id), counting `plays`.
inline bool waitedLonger(const Track& a, const Track& b, const PlayTimes* plays = nullptr)
{
    const Date pa = lastPlayed(a, plays), pb = lastPlayed(b, plays);
    return pa < pb || (pa == pb && a.id < b.id);
}

/// The chosen candidate; none for an empty list. Rotation takes the smallest lastPlayed (never
/// played first), ties going to the smallest id; the position in the list never decides.
std::optional<Track> next(const std::vector<Track>& candidates, SelectionOrder order);
/// The same choice among tracks held elsewhere (the library's pools), without copying them;
/// rotation counts `plays` as well.
std::optional<Track> nextOf(const std::vector<const Track*>& candidates, SelectionOrder order,
                            const PlayTimes* plays = nullptr);

} // namespace TrackSelector

} // namespace quorvane
