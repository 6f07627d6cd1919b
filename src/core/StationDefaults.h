#pragma once

namespace quorvane {

class UserDefaults;

/// Registers the station settings that several subsystems read (crossfade and dead-air
/// seconds, silence threshold, queue depth, selection order, the separations, duck level,
/// hard-trigger fade) in the registration domain of `defaults`: a value the user never set
/// reads as its default, and nothing is written.
void registerStationDefaults(UserDefaults& defaults);

} // namespace quorvane
