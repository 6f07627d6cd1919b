#pragma once

#include "core/TransitionSettings.h"
#include "library/TrackSelector.h"

#include <QString>

namespace quorvane {

class UserDefaults;

/// The settings the planner picks and times by: the separation rules' minutes (below 1 a
/// rule is off) and the transitions its slots resolve to. Its owner reads them from the
/// defaults it was given and hands them over again when one of the keys changes.
struct PlannerSettings {
    /// A track does not play again within this many minutes of its last play ("repeatSeparationMinutes").
    int repeatSeparationMinutes = 60;
    /// Nor an artist or album within these of its last use ("artistSeparationMinutes",
    /// "albumSeparationMinutes").
    int artistSeparationMinutes = 30;
    int albumSeparationMinutes = 45;
    /// How a track is picked from a pool ("selectionOrder").
    SelectionOrder order = SelectionOrder::rotate;
    TransitionSettings transitions;

    static PlannerSettings read(const UserDefaults& defaults);
    /// Whether a change of `key` changes what read() gives.
    static bool readsKey(const QString& key);

    bool operator==(const PlannerSettings&) const = default;
};

} // namespace quorvane
