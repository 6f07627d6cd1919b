#pragma once

#include "core/DelayedWrite.h"
#include "playout/StationFXSettings.h"

#include <QObject>

namespace quorvane {

class StationFXChain;

/// Holds the station effects settings, applies every change to the engine's chain at once and
/// saves it as the settings file "stationFX" at most 100 ms later: a fader dragged by hand
/// changes the settings 60 times a second, and a file write each time (the disk's sync
/// included) would hold up the drag. Main thread.
class StationFXStore : public QObject {
    Q_OBJECT
public:
    /// Loads the saved settings (the defaults when the file is missing or incomplete) and
    /// applies them to `chain`, which outlives the store.
    static constexpr int kSaveDelayMs = 100;

    explicit StationFXStore(StationFXChain& chain, QObject* parent = nullptr);
    /// Writes what is still unsaved.
    ~StationFXStore() override;

    const StationFXSettings& settings() const { return m_settings; }
    /// A value different from the present one is applied at once and saved within
    /// kSaveDelayMs; an equal one does nothing.
    void setSettings(const StationFXSettings& settings);
    /// Writes the file now when a change is still unsaved.
    void flush();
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
    DelayedWrite m_save;
};

} // namespace quorvane
