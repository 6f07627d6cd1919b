#pragma once

#include "voice/VoiceFXSettings.h"

#include <QObject>

namespace quorvane {

/// The station's one voice sound: holds the VoiceFXSettings, saves every assignment at once
/// under the user default "voiceFXSettings.v2" and announces it, so that every chain that
/// voices the microphone (the live path, the monitor, the recorders) re-applies it. Built
/// once by the app state; usable without any screen.
///
/// A user of the live voice connects settingsChanged() and calls VoiceChain::apply() (and
/// sets its VoiceDSP from the same record) with settings() each time.
///
/// Thread contract: main thread.
class VoiceFXStore : public QObject {
    Q_OBJECT
public:
    /// The user-defaults key of the stored record.
    static const QString kKey;

    /// Reads the stored record; anything absent, incomplete or mistyped gives the defaults.
    explicit VoiceFXStore(QObject* parent = nullptr);

    const VoiceFXSettings& settings() const { return m_settings; }
    /// Stores, saves and announces the value (every assignment, equal or not).
    void setSettings(const VoiceFXSettings& settings);

Q_SIGNALS:
    void settingsChanged();

private:
    void save();

    VoiceFXSettings m_settings;
};

} // namespace quorvane
