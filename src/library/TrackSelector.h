#pragma once

#include "core/Models.h"

#include <QString>

#include <optional>
#include <vector>

namespace quorvane {

/// How the station picks one track out of a candidate list.
enum class SelectionOrder { rotate, random };

inline constexpr SelectionOrder kAllSelectionOrders[] = {SelectionOrder::rotate, SelectionOrder::random};

/// The stored text of an order ("rotate", "random").
QString rawValue(SelectionOrder order);

/// Picks one track of a list of candidates, by rotation (the one that has waited longest) or at
/// random, as the station setting "selectionOrder" says. No state; main thread.
namespace TrackSelector {

/// The setting, read anew at every call: exactly "random" gives random, anything else rotate.
SelectionOrder order();

/// Rotation's order: true when `a` has waited longer than `b` (never played first, ties
/// going to the smaller id).
inline bool waitedLonger(const Track& a, const Track& b)
{
    return a.lastPlayed < b.lastPlayed || (a.lastPlayed == b.lastPlayed && a.id < b.id);
}

/// The chosen candidate; none for an empty list. Rotation takes the smallest lastPlayed (never
/// played first), ties going to the smallest id; the position in the list never decides.
std::optional<Track> next(const std::vector<Track>& candidates);
/// The same choice among tracks held elsewhere (the library's pools), without copying them.
std::optional<Track> nextOf(const std::vector<const Track*>& candidates);

} // namespace TrackSelector

} // namespace quorvane
