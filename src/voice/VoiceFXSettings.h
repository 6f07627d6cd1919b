#pragma once

#include <QJsonObject>
#include <QString>

#include <array>
#include <optional>

namespace quorvane {

/// The twenty settings of the presenter's voice sound, shared by the live microphone, the
/// voice monitor, the recorders and the offline processing. Stored whole as one JSON object
/// under the user default "voiceFXSettings.v2", one key per field.
struct VoiceFXSettings {
    /// The reverb's room; each names the reverb unit's ready-made room of the same name.
    enum class ReverbRoom { smallRoom, mediumRoom, plate, mediumHall, largeHall, cathedral };
    /// The four ready-made voices the screens offer; each fixes the nine tone fields.
    enum class Preset { warmRadio, brightRadio, deep, natural };

    static constexpr std::array<ReverbRoom, 6> kRooms = {ReverbRoom::smallRoom, ReverbRoom::mediumRoom,
                                                         ReverbRoom::plate,     ReverbRoom::mediumHall,
                                                         ReverbRoom::largeHall, ReverbRoom::cathedral};
    static constexpr std::array<Preset, 4> kPresets = {Preset::warmRadio, Preset::brightRadio, Preset::deep,
                                                       Preset::natural};

    bool enabled = true;
    float noiseReduction = 0.7f;
    float lowCutHz = 80;
    float bassDB = 6;
    float warmthDB = 2;
    float mudCutDB = -3;
    float presenceDB = 3;
    float airDB = 1.5f;
    float compression = 0.65f;
    float voiceBoostDB = 3;
    bool normalize = true;
    bool chorusOn = false;
    float chorusMix = 0.3f;
    bool delayOn = false;
    float delayMs = 220;
    float delayFeedback = 0.25f;
    float delayMix = 0.15f;
    bool reverbOn = false;
    float reverbMix = 0.15f;
    ReverbRoom reverbRoom = ReverbRoom::plate;

    /// A copy with the preset's nine tone fields; the switches and every chorus, delay and
    /// reverb field stay as they are.
    VoiceFXSettings withPreset(Preset preset) const;

    QJsonObject toJson() const;
    /// Every one of the twenty keys is required with its JSON type and the room must name a
    /// case; otherwise nothing is read and the caller takes the defaults whole (no field is
    /// taken from a partial record). Other keys are ignored.
    static std::optional<VoiceFXSettings> fromJson(const QJsonObject& object);

    bool operator==(const VoiceFXSettings&) const = default;

    static QString roomText(ReverbRoom room);
    static std::optional<ReverbRoom> roomFromText(const QString& text);
    static QString presetText(Preset preset);
    static std::optional<Preset> presetFromText(const QString& text);
};

} // namespace quorvane
