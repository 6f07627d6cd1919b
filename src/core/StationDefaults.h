#pragma once

#include "core/Setting.h"

namespace quorvane {

/// The one table of settings: every user default the program reads, declared once with its
/// key, type and default. Code reads and writes a setting through its declaration
/// (`settings::crossfadeSeconds.read()`), never through a literal key with a fallback of its
/// own, so two readers of one key cannot disagree on its default. The keys and the JSON
/// types stored under them are those of existing defaults files: never rename one.
///
/// A subsystem that needs a new setting:
///   1. declares it below, in a group under the subsystem's name, as
///      `inline constexpr Setting<T> name{"key", default};` with T one of bool, double, int
///      (a whole number), QString, QJsonArray (a list) or QJsonObject (a record, which its
///      owner reads into its own settings); the default of a list or record is `{}`. Add
///      `SettingRead::exact` where a stored value of another type must read as the default;
///      numbered keys ("mixer.gain.0" …) are one `SettingFamily` with their count, keys
///      made of a prefix and a name ("liveMic.monitor." + a device) one `SettingByName`;
///   2. adds the declaration to the list in registerStationDefaults() (StationDefaults.cpp);
///   3. reads `settings::name.read()`, writes `settings::name.write(value)`, and follows
///      `UserDefaults::changed(key)` when it must hear another part of the program change it.
/// The settings test fails for a key read anywhere else by a literal, or for a declaration
/// left out of the registration.
namespace settings {

// Playout
inline constexpr Setting<double> crossfadeSeconds{"crossfadeSeconds", 5.0};
inline constexpr Setting<double> silenceThresholdDB{"silenceThresholdDB", -50.0};
inline constexpr Setting<double> deadAirSeconds{"deadAirSeconds", 6.0};
inline constexpr Setting<double> duckLevel{"duckLevel", 0.25};
inline constexpr Setting<double> hardTriggerFadeSeconds{"hardTriggerFadeSeconds", 2.0};
inline constexpr Setting<QString> stationOutputUID{"stationOutputUID", ""};
/// Frames per request of the station output on the sound server. With every core busy, 256
/// and 1024 underran and 2048 held (about 85 ms asked for at 48 kHz, which the air can afford).
inline constexpr Setting<int> stationOutputBufferFrames{"stationOutputBufferFrames", 2048};
inline constexpr Setting<bool> nowPlayingIncludeCarts{"nowPlaying.includeCarts", true, SettingRead::exact};
inline constexpr SettingFamily<double> mixerGainDB{"mixer.gain.%1", 5, 0.0, SettingRead::exact};
inline constexpr SettingFamily<bool> mixerMuted{"mixer.mute.%1", 5, false, SettingRead::exact};

// Scheduling
inline constexpr Setting<int> queueDepth{"queueDepth", 6};
inline constexpr Setting<QString> selectionOrder{"selectionOrder", "rotate"};
inline constexpr Setting<int> repeatSeparationMinutes{"repeatSeparationMinutes", 60};
inline constexpr Setting<int> artistSeparationMinutes{"artistSeparationMinutes", 30};
inline constexpr Setting<int> albumSeparationMinutes{"albumSeparationMinutes", 45};

// Library
inline constexpr Setting<int> watchScanMinutes{"watchScanMinutes", 10};

// The station alarm
inline constexpr Setting<bool> autoStartEnabled{"autoStart.enabled", false, SettingRead::exact};
inline constexpr Setting<int> autoStartMinute{"autoStart.minute", 360, SettingRead::exact};
inline constexpr Setting<QJsonArray> autoStartWeekdays{"autoStart.weekdays", {}, SettingRead::exact};
inline constexpr Setting<bool> autoStartStream{"autoStart.stream", true, SettingRead::exact};
inline constexpr Setting<QString> autoStartFiredOn{"autoStart.firedOn", "", SettingRead::exact};

// Voice
inline constexpr Setting<QJsonObject> voiceFXSettings{"voiceFXSettings.v2", {}};
inline constexpr Setting<QJsonObject> stationIDProduction{"stationIDProduction", {}};
/// The live microphone's monitor switch, one per input device name.
inline constexpr SettingByName<bool> liveMicMonitor{"liveMic.monitor.", true, SettingRead::exact};
/// The voice monitor's output device by its UID; empty: the system default.
inline constexpr Setting<QString> monitorOutputUID{"monitorOutputUID", "", SettingRead::exact};
/// The headphone level in dB; −60 and below is silence.
inline constexpr Setting<double> headphonesVolumeDB{"headphones.volumeDB", 0.0, SettingRead::exact};

// Carts
inline constexpr Setting<bool> cartTimersEnabled{"cartTimers.enabled", true, SettingRead::exact};
/// The cart wall's shown page, 0 for page 1; readers clamp it to the twelve pages and never
/// rewrite it. The control surface's page and pad actions share it.
inline constexpr Setting<int> cartPage{"cartPage", 0};
/// A file loaded onto a pad is cleaned of dead air first; anything but a Boolean reads as on.
inline constexpr Setting<bool> cartCleanLoaded{"cart.cleanLoaded", true, SettingRead::exact};

// Starter content: the first start's demo offer, made once per installation
inline constexpr Setting<bool> demoStationOffered{"demoStation.offered", false, SettingRead::exact};
/// A demo installation has begun and not yet filed its last track; still set at a start, it
/// was cut short (a crash, a kill) and the demo is half made.
inline constexpr Setting<bool> demoStationInstalling{"demoStation.installing", false, SettingRead::exact};

// Streaming: the station's name as the operator gives it on the stream screen
inline constexpr Setting<QString> stationName{"stationName", ""};

// Skins (an unknown name reads as the rack skin)
inline constexpr Setting<QString> stationSkin{"stationSkin", "rack"};

// The program's identity
inline constexpr Setting<bool> brandSettingsMigrated{"brand.settingsMigrated", false};

} // namespace settings

/// Registers every setting above with its default in the registration domain of `defaults`:
/// a value the user never set reads as its default through the plain key too, and nothing
/// is written.
void registerStationDefaults(UserDefaults& defaults);

} // namespace quorvane
