/*
 * Takes both fade lengths from the settings table; read() and readsKey() must name the same
 * settings, or a change goes unnoticed.
 */
#include "core/TransitionSettings.h"

#include "core/StationDefaults.h"

namespace quorvane {

TransitionSettings TransitionSettings::read(const UserDefaults& defaults)
{
    // Filled by position: both fields are doubles, so a swapped order would still compile.
    return {settings::crossfadeSeconds.read(defaults), settings::hardTriggerFadeSeconds.read(defaults)};
}

bool TransitionSettings::readsKey(const QString& key)
{
    return key == settings::crossfadeSeconds.key() || key == settings::hardTriggerFadeSeconds.key();
}

} // namespace quorvane
