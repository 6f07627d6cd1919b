/*
 * Gathers three stored settings into one value and tells whether a key belongs to them, so both
 * functions must cover the same settings.
 */
#include "playout/PlayoutSettings.h"

#include "core/StationDefaults.h"

namespace quorvane {

PlayoutSettings PlayoutSettings::read(const UserDefaults& defaults)
{
    // Filled by position: the order must match the struct's fields.
    return {settings::crossfadeSeconds.read(defaults), settings::deadAirSeconds.read(defaults),
            settings::duckLevel.read(defaults)};
}

bool PlayoutSettings::readsKey(const QString& key)
{
    return key == settings::crossfadeSeconds.key() || key == settings::deadAirSeconds.key() ||
           key == settings::duckLevel.key();
}

} // namespace quorvane
