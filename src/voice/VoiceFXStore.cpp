#include "voice/VoiceFXStore.h"

#include "core/UserDefaults.h"

namespace quorvane {

const QString VoiceFXStore::kKey = QStringLiteral("voiceFXSettings.v2");

VoiceFXStore::VoiceFXStore(QObject* parent) : QObject(parent)
{
    const QJsonValue stored = UserDefaults::standard().value(kKey);
    if (stored.isObject())
        m_settings = VoiceFXSettings::fromJson(stored.toObject()).value_or(VoiceFXSettings{});
}

void VoiceFXStore::setSettings(const VoiceFXSettings& settings)
{
    m_settings = settings;
    save();
    Q_EMIT settingsChanged();
}

void VoiceFXStore::save()
{
    UserDefaults::standard().setValue(kKey, m_settings.toJson());
}

} // namespace quorvane
