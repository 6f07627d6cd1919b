#pragma once

#include <QString>

namespace quorvane {

class UserDefaults;

/// The settings every rule that times a transition needs: the engine starting a deck, the
/// Auto DJ timing its queue, the planner resolving a slot. Read once by the owner of those
/// rules from the defaults it was given, and read again when one of its keys changes; the
/// rules themselves take it as a value, so they read nothing behind the caller's back.
struct TransitionSettings {
    /// A crossfade without a length of its own lasts this long ("crossfadeSeconds").
    double crossfadeSeconds = 5.0;
    /// A hard start without an overlap fades over this ("hardTriggerFadeSeconds"); 0 or
    /// less reads as 2 s where it is used.
    double hardTriggerFadeSeconds = 2.0;

    static TransitionSettings read(const UserDefaults& defaults);
    /// Whether a change of `key` changes what read() gives.
    static bool readsKey(const QString& key);

    bool operator==(const TransitionSettings&) const = default;
};

} // namespace quorvane
