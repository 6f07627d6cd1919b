/*
 * Keeps the current voice settings in memory and mirrors each assignment to the stored defaults.
 */
#include "voice/VoiceFXStore.h"

#include "core/StationDefaults.h"

namespace quorvane {

const QString VoiceFXStore::kKey = settings::voiceFXSettings.key();

VoiceFXStore::VoiceFXStore(QObject* parent) : QObject(parent)
{
    m_settings = VoiceFXSettings::fromJson(settings::voiceFXSettings.read()).value_or(VoiceFXSettings{});
}

void VoiceFXStore::setSettings(const VoiceFXSettings& settings)
{
    // Assigned first, because save() serialises the member and listeners read it through
    // settings().
    m_settings = settings;
    save();
    Q_EMIT settingsChanged();
}

void VoiceFXStore::save()
{
    settings::voiceFXSettings.write(m_settings.toJson());
}

} // namespace quorvane
