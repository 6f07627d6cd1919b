/*
 * Collects the declared settings and their defaults into one JSON object and hands it to the
 * registration domain in a single call. table() applies add() to each declaration, and overload
 * resolution picks the form for one key or for numbered keys. A setting left out of the list still
 * reads as its default through its declaration, but not through its plain key.
 */
#include "core/StationDefaults.h"

#include "core/UserDefaults.h"

#include <QJsonObject>

namespace quorvane {

namespace {
template <typename T> void add(QJsonObject& values, const Setting<T>& setting)
{
    values.insert(setting.key(), setting.defaultJson());
}

template <typename T> void add(QJsonObject& values, const SettingFamily<T>& family)
{
    // Numbers run from 0 to count − 1: "mixer.gain.%1" with a count of 5 gives mixer.gain.0 to
    // mixer.gain.4.
    for (int n = 0; n < family.count(); ++n)
        values.insert(family.key(n), family.defaultJson());
}

template <typename... Declarations> QJsonObject table(const Declarations&... declarations)
{
    QJsonObject values;
    (add(values, declarations), ...);
    return values;
}
} // namespace

void registerStationDefaults(UserDefaults& defaults)
{
    using namespace settings;
    defaults.registerDefaults(table(
        // Playout
        crossfadeSeconds, silenceThresholdDB, deadAirSeconds, duckLevel, hardTriggerFadeSeconds,
        stationOutputUID, stationOutputBufferFrames, nowPlayingIncludeCarts, mixerGainDB, mixerMuted,
        // Scheduling
        queueDepth, selectionOrder, repeatSeparationMinutes, artistSeparationMinutes, albumSeparationMinutes,
        // Library
        watchScanMinutes,
        // The station alarm
        autoStartEnabled, autoStartMinute, autoStartWeekdays, autoStartStream, autoStartFiredOn,
        // Voice (liveMicMonitor has a key per input device, none fixed to register)
        voiceFXSettings, stationIDProduction, monitorOutputUID, headphonesVolumeDB,
        // Carts
        cartTimersEnabled, cartPage, cartCleanLoaded,
        // Starter content
        demoStationOffered, demoStationInstalling,
        // Streaming
        stationName,
        // Skins
        stationSkin,
        // The program's identity
        brandSettingsMigrated));
}

} // namespace quorvane
