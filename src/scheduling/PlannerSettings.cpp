/*
 * Collects the planner's settings from the user defaults into one value and names the keys behind
 * it; a setting added to one function must be added to the other.
 */
#include "scheduling/PlannerSettings.h"

#include "core/StationDefaults.h"

namespace quorvane {

PlannerSettings PlannerSettings::read(const UserDefaults& defaults)
{
    // Filled by position, so this follows the field order of the struct.
    return {settings::repeatSeparationMinutes.read(defaults),
            settings::artistSeparationMinutes.read(defaults), settings::albumSeparationMinutes.read(defaults),
            TrackSelector::order(defaults), TransitionSettings::read(defaults)};
}

bool PlannerSettings::readsKey(const QString& key)
{
    return key == settings::repeatSeparationMinutes.key() || key == settings::artistSeparationMinutes.key() ||
           key == settings::albumSeparationMinutes.key() || key == settings::selectionOrder.key() ||
           TransitionSettings::readsKey(key);
}

} // namespace quorvane
