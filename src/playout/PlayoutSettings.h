#pragma once

#include <QString>

namespace quorvane {

class UserDefaults;

/// The settings the engine's starts and tick work by. The engine reads them from the
/// defaults it was given and again when one of their keys changes, so the 30 Hz tick reads
/// a value, not the settings file's map.
struct PlayoutSettings {
    /// A crossfade without a length of its own lasts this long ("crossfadeSeconds").
    double crossfadeSeconds = 5.0;
    /// Quiet for this long is dead air ("deadAirSeconds").
    double deadAirSeconds = 6.0;
    /// A ducked deck plays at this gain ("duckLevel").
    double duckLevel = 0.25;

    static PlayoutSettings read(const UserDefaults& defaults);
    /// Whether a change of `key` changes what read() gives.
    static bool readsKey(const QString& key);

    bool operator==(const PlayoutSettings&) const = default;
};

} // namespace quorvane
