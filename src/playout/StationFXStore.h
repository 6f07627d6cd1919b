#pragma once

#include "playout/StationFXSettings.h"

#include <QObject>

namespace quorvane {

class StationFXChain;

/// Holds the station effects settings, applies every change to the engine's chain and saves
/// it as the settings file "stationFX". Main thread.
class StationFXStore : public QObject {
    Q_OBJECT
public:
    /// Loads the saved settings (the defaults when the file is missing or incomplete) and
    /// applies them to `chain`, which outlives the store.
    explicit StationFXStore(StationFXChain& chain, QObject* parent = nullptr);

    const StationFXSettings& settings() const { return m_settings; }
    /// A value different from the present one is applied and saved; an equal one does nothing.
    void setSettings(const StationFXSettings& settings);
    /// Copies an equaliser preset in; every preset but "Flat" switches the equaliser on.
    void applyEQ(const EQPreset& preset);
    /// Copies a reverb preset in; "Off" switches the reverb off, every other on.
    void applyReverb(const ReverbPreset& preset);

    StationFXChain& chain() const { return m_chain; }

Q_SIGNALS:
    void settingsChanged();

private:
    StationFXChain& m_chain;
    StationFXSettings m_settings;
};

} // namespace quorvane
