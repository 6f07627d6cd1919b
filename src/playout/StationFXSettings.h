#pragma once

#include <QJsonObject>
#include <QString>

#include <array>
#include <optional>
#include <vector>

namespace quorvane {

/// The station equaliser and reverb settings, stored whole as the JSON settings file
/// "stationFX" with one key per field.
struct StationFXSettings {
    static constexpr int kBandCount = 7;
    /// The range every stored frequency is kept in, so no filter is asked for a corner it
    /// cannot hold stably.
    static constexpr float kMinHz = 20;
    static constexpr float kMaxHz = 20000;
    /// The ranges of the levels, as the sound screen offers them; a read record holds its
    /// levels within them, so a damaged file cannot send the station out far too loud.
    static constexpr float kMinGainDB = -12;
    static constexpr float kMaxGainDB = 12;
    static constexpr float kMinOutputDB = -12;
    static constexpr float kMaxOutputDB = 6;

    bool eqOn = false;
    QString eqPreset = QStringLiteral("Flat");
    float lowCutHz = 25;
    /// Gains in dB of the bands at 60, 150, 400, 1K, 2.5K, 5K and 10K Hz.
    std::vector<float> gains = std::vector<float>(kBandCount, 0.0f);
    float outputDB = 0;
    bool reverbOn = false;
    QString reverbPreset = QStringLiteral("Off");
    /// Linear send level into the reverb, 0…1.
    float send = 0.12f;
    float decay = 1.8f;
    float brightness = 0.6f;
    float preDelayMs = 20;
    float sizeMs = 60;
    float dampingHz = 8000;
    float reverbLowCutHz = 300;

    QJsonObject toJson() const;
    /// Every key is required with its type; a record missing one, or holding a value of the
    /// wrong type, or a number a 32-bit float cannot hold, is not read (the caller takes the
    /// defaults). A read record has exactly seven gains (extra entries dropped, missing ones
    /// 0 dB), its frequencies clamped to kMinHz…kMaxHz and its levels to their ranges.
    static std::optional<StationFXSettings> fromJson(const QJsonObject& object);

    bool operator==(const StationFXSettings&) const = default;
};

/// An equaliser preset of the station sound screen.
struct EQPreset {
    QString name;
    float lowCut;
    std::array<float, StationFXSettings::kBandCount> gains;
    float output;

    /// The nine presets, in the order the screen offers them.
    static const std::vector<EQPreset>& all();
};

/// A reverb preset of the station sound screen.
struct ReverbPreset {
    QString name;
    float send;
    float decay;
    float brightness;
    float preDelayMs;
    float sizeMs;
    float damping;
    float lowCut;

    static const std::vector<ReverbPreset>& all();
};

} // namespace quorvane
