/*
 * Converts the voice settings to and from their stored JSON form and overlays ready-made tones on
 * them. withPreset() copies a row of the tone table over a copy of the record, leaving the
 * original unchanged. toJson() and fromJson() must agree on every key, and the room travels as
 * text through roomText() and its inverse. The chosen preset is not part of the record; only its
 * resulting values are.
 */
#include "voice/VoiceFXSettings.h"

#include "core/JsonFields.h"

namespace quorvane {

namespace {

// The rows in tones() fill these fields by position. All are floats, so changing the order here
// without changing the rows still compiles but puts values in the wrong fields.
struct PresetTones {
    float noiseReduction, lowCutHz, bassDB, warmthDB, mudCutDB, presenceDB, airDB, compression, voiceBoostDB;
};

PresetTones tones(VoiceFXSettings::Preset preset)
{
    using P = VoiceFXSettings::Preset;
    switch (preset) {
    case P::warmRadio:
        // These nine values equal the member defaults of VoiceFXSettings, so applying this preset
        // to a default record leaves it equal to the default.
        return {0.7f, 80, 6, 2, -3, 3, 1.5f, 0.65f, 3};
    case P::brightRadio:
        return {0.7f, 90, 4, 0, -3, 5, 3, 0.6f, 3};
    case P::deep:
        return {0.7f, 70, 8, 2.5f, -4, 3, 2, 0.7f, 3};
    case P::natural:
        return {0.5f, 80, 1, 0.5f, -1, 1.5f, 1, 0.35f, 1};
    }
    // Reached only by a value outside the enumerators; the call goes one level deep, because
    // warmRadio has its own case.
    return tones(P::warmRadio);
}

} // namespace

VoiceFXSettings VoiceFXSettings::withPreset(Preset preset) const
{
    const PresetTones t = tones(preset);
    VoiceFXSettings s = *this;
    s.noiseReduction = t.noiseReduction;
    s.lowCutHz = t.lowCutHz;
    s.bassDB = t.bassDB;
    s.warmthDB = t.warmthDB;
    s.mudCutDB = t.mudCutDB;
    s.presenceDB = t.presenceDB;
    s.airDB = t.airDB;
    s.compression = t.compression;
    s.voiceBoostDB = t.voiceBoostDB;
    return s;
}

QJsonObject VoiceFXSettings::toJson() const
{
    // Floats widen to double without loss. The room is written by name, so reordering the
    // enumerators does not change the meaning of stored records.
    return QJsonObject{
        {"enabled", enabled},
        {"noiseReduction", double(noiseReduction)},
        {"lowCutHz", double(lowCutHz)},
        {"bassDB", double(bassDB)},
        {"warmthDB", double(warmthDB)},
        {"mudCutDB", double(mudCutDB)},
        {"presenceDB", double(presenceDB)},
        {"airDB", double(airDB)},
        {"compression", double(compression)},
        {"voiceBoostDB", double(voiceBoostDB)},
        {"normalize", normalize},
        {"chorusOn", chorusOn},
        {"chorusMix", double(chorusMix)},
        {"delayOn", delayOn},
        {"delayMs", double(delayMs)},
        {"delayFeedback", double(delayFeedback)},
        {"delayMix", double(delayMix)},
        {"reverbOn", reverbOn},
        {"reverbMix", double(reverbMix)},
        {"reverbRoom", roomText(reverbRoom)},
    };
}

std::optional<VoiceFXSettings> VoiceFXSettings::fromJson(const QJsonObject& o)
{
    // Field reads are not checked one by one; ok() is asked once after the last of them, and a
    // failure drops the half-filled s.
    JsonFields r{o};
    auto number = [&](const char* key) { return r.single(key); };
    VoiceFXSettings s;
    s.enabled = r.flag("enabled");
    s.noiseReduction = number("noiseReduction");
    s.lowCutHz = number("lowCutHz");
    s.bassDB = number("bassDB");
    s.warmthDB = number("warmthDB");
    s.mudCutDB = number("mudCutDB");
    s.presenceDB = number("presenceDB");
    s.airDB = number("airDB");
    s.compression = number("compression");
    s.voiceBoostDB = number("voiceBoostDB");
    s.normalize = r.flag("normalize");
    s.chorusOn = r.flag("chorusOn");
    s.chorusMix = number("chorusMix");
    s.delayOn = r.flag("delayOn");
    s.delayMs = number("delayMs");
    s.delayFeedback = number("delayFeedback");
    s.delayMix = number("delayMix");
    s.reverbOn = r.flag("reverbOn");
    s.reverbMix = number("reverbMix");
    const QJsonValue room = o.value("reverbRoom");
    // A room stored as anything but a string, such as the number 2, counts as unknown and rejects
    // the record.
    const auto parsed = room.isString() ? roomFromText(room.toString()) : std::nullopt;
    if (!r.ok() || !parsed)
        return std::nullopt;
    s.reverbRoom = *parsed;
    return s;
}

QString VoiceFXSettings::roomText(ReverbRoom room)
{
    switch (room) {
    case ReverbRoom::smallRoom:
        return QStringLiteral("smallRoom");
    case ReverbRoom::mediumRoom:
        return QStringLiteral("mediumRoom");
    case ReverbRoom::plate:
        return QStringLiteral("plate");
    case ReverbRoom::mediumHall:
        return QStringLiteral("mediumHall");
    case ReverbRoom::largeHall:
        return QStringLiteral("largeHall");
    case ReverbRoom::cathedral:
        return QStringLiteral("cathedral");
    }
    return {};
}

std::optional<VoiceFXSettings::ReverbRoom> VoiceFXSettings::roomFromText(const QString& text)
{
    // Searching through roomText() keeps each spelling in one place. The match is exact, so
    // "Plate" is not found. A new room must also join kRooms, or its text could be written but not
    // read back.
    for (ReverbRoom room : kRooms)
        if (roomText(room) == text)
            return room;
    return std::nullopt;
}

QString VoiceFXSettings::presetText(Preset preset)
{
    switch (preset) {
    case Preset::warmRadio:
        return QStringLiteral("warmRadio");
    case Preset::brightRadio:
        return QStringLiteral("brightRadio");
    case Preset::deep:
        return QStringLiteral("deep");
    case Preset::natural:
        return QStringLiteral("natural");
    }
    return {};
}

std::optional<VoiceFXSettings::Preset> VoiceFXSettings::presetFromText(const QString& text)
{
    // Works like roomFromText(): a preset left out of kPresets has a text but cannot be found by
    // it.
    for (Preset preset : kPresets)
        if (presetText(preset) == text)
            return preset;
    return std::nullopt;
}

} // namespace quorvane
