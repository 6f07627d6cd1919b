/*
 * Passes each real change through setSettings() in a fixed order: keep it, apply it to the chain,
 * schedule the write, then signal, so listeners find the chain already updated. The presets edit a
 * copy and go the same way. The write reads m_settings when it runs, so it saves the latest value.
 */
#include "playout/StationFXStore.h"

#include "core/JSONStore.h"
#include "playout/StationFXChain.h"

namespace quorvane {

namespace {
const QString kFileName = QStringLiteral("stationFX");
}

StationFXStore::StationFXStore(StationFXChain& chain, QObject* parent)
    : QObject(parent), m_chain(chain),
      m_save(kSaveDelayMs, [this] { JSONStore::save(m_settings.toJson(), kFileName); })
{
    const auto decode = [](const QJsonValue& stored) -> std::optional<StationFXSettings> {
        if (!stored.isObject())
            return std::nullopt;
        return StationFXSettings::fromJson(stored.toObject());
    };
    m_settings = JSONStore::loadDecoded(kFileName, decode).value_or(StationFXSettings{});
    // Applied directly, since setSettings() would also schedule a write and signal a change.
    m_chain.apply(m_settings);
}

StationFXStore::~StationFXStore()
{
    flush();
}

void StationFXStore::flush()
{
    m_save.flush();
}

void StationFXStore::setSettings(const StationFXSettings& settings)
{
    // Preset names count too, so a preset with equal numbers but another name is still saved.
    if (settings == m_settings)
        return;
    m_settings = settings;
    m_chain.apply(m_settings);
    m_save.schedule();
    Q_EMIT settingsChanged();
}

void StationFXStore::applyEQ(const EQPreset& preset)
{
    StationFXSettings s = m_settings;
    s.eqPreset = preset.name;
    s.lowCutHz = preset.lowCut;
    s.gains.assign(preset.gains.begin(), preset.gains.end());
    s.outputDB = preset.output;
    // "Flat" leaves eqOn as it is, so choosing it does not switch the equaliser off.
    if (preset.name != QLatin1String("Flat"))
        s.eqOn = true;
    setSettings(s);
}

void StationFXStore::applyReverb(const ReverbPreset& preset)
{
    StationFXSettings s = m_settings;
    s.reverbPreset = preset.name;
    s.reverbOn = preset.name != QLatin1String("Off");
    s.send = preset.send;
    s.decay = preset.decay;
    s.brightness = preset.brightness;
    s.preDelayMs = preset.preDelayMs;
    s.sizeMs = preset.sizeMs;
    s.dampingHz = preset.damping;
    s.reverbLowCutHz = preset.lowCut;
    setSettings(s);
}

} // namespace quorvane
