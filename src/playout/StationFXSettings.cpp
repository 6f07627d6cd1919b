/*
 * Converts the station effects settings to and from JSON and holds the preset tables. Reading
 * fills a fresh record field by field, and a single check at the end hands over either the whole
 * record or nothing, so a caller never sees a half-read one. A key added to toJson() has to be
 * read in fromJson() too, or its value is lost on the next load.
 */
#include "playout/StationFXSettings.h"

#include "core/JsonFields.h"

#include <QJsonArray>

#include <algorithm>
#include <cmath>

namespace quorvane {

QJsonObject StationFXSettings::toJson() const
{
    // Widening a float to a double loses nothing, so a gain within its range reads back equal.
    QJsonArray gainList;
    for (float g : gains)
        gainList.append(double(g));
    return QJsonObject{
        {"eqOn", eqOn},
        {"eqPreset", eqPreset},
        {"lowCutHz", double(lowCutHz)},
        {"gains", gainList},
        {"outputDB", double(outputDB)},
        {"reverbOn", reverbOn},
        {"reverbPreset", reverbPreset},
        {"send", double(send)},
        {"decay", double(decay)},
        {"brightness", double(brightness)},
        {"preDelayMs", double(preDelayMs)},
        {"sizeMs", double(sizeMs)},
        {"dampingHz", double(dampingHz)},
        {"reverbLowCutHz", double(reverbLowCutHz)},
    };
}

std::optional<StationFXSettings> StationFXSettings::fromJson(const QJsonObject& o)
{
    JsonFields r{o};
    auto frequency = [&](const char* key) { return r.level(key, kMinHz, kMaxHz); };

    StationFXSettings s;
    s.eqOn = r.flag("eqOn");
    s.eqPreset = r.text("eqPreset");
    s.lowCutHz = frequency("lowCutHz");
    const QJsonValue gainValue = o.value("gains");
    r.require(gainValue.isArray());
    // toArray() gives an empty array for any other type, so the loop below is then skipped.
    const QJsonArray gainList = gainValue.toArray();
    // Seven zeros first, so a stored list of 3, 1.5 becomes 3, 1.5, 0, 0, 0, 0, 0.
    s.gains.assign(kBandCount, 0.0f);
    for (qsizetype i = 0; i < gainList.size(); ++i) {
        // Entries past the seventh are dropped but still checked: a text in eighth place rejects
        // the record. A gain of 20 among the first seven becomes 12.
        r.require(gainList[i].isDouble() && std::isfinite(gainList[i].toDouble()));
        if (i < kBandCount)
            s.gains[i] = float(std::clamp(gainList[i].toDouble(), double(kMinGainDB), double(kMaxGainDB)));
    }
    s.outputDB = r.level("outputDB", kMinOutputDB, kMaxOutputDB);
    s.reverbOn = r.flag("reverbOn");
    s.reverbPreset = r.text("reverbPreset");
    s.send = r.level("send", 0, 1);
    s.decay = r.single("decay");
    s.brightness = r.single("brightness");
    s.preDelayMs = r.single("preDelayMs");
    s.sizeMs = r.single("sizeMs");
    s.dampingHz = frequency("dampingHz");
    s.reverbLowCutHz = frequency("reverbLowCutHz");
    if (!r.ok())
        return std::nullopt;
    return s;
}

const std::vector<EQPreset>& EQPreset::all()
{
    // StationFXStore::applyEQ() compares the name "Flat", so renaming that entry would make it
    // switch the equaliser on.
    static const std::vector<EQPreset> presets = {
        {"Flat", 25, {0, 0, 0, 0, 0, 0, 0}, 0},
        {"Warm Radio", 30, {3, 1.5f, -1.5f, 0, 1, 1.5f, 2}, -1.5f},
        {"Bright & Clear", 35, {0, 0, -2, 0, 2, 3, 4}, -2},
        {"Loud FM", 35, {4, 1, -2, 0, 2, 3, 3}, -2.5f},
        {"Bass Boost", 28, {6, 3, -1, 0, 0, 0, 1}, -3},
        {"Vocal Clarity", 60, {-1, -1, -2, 1, 3, 2, 1}, -1.5f},
        {"Worship", 30, {2, 1, -1, 0, 1, 2, 3}, -1.5f},
        {"Night Soft", 35, {1, 0, 0, -1, -2, -2, -3}, 0},
        {"Small Speakers", 110, {-4, 1, 1, 2, 3, 1, -1}, -1.5f},
    };
    return presets;
}

const std::vector<ReverbPreset>& ReverbPreset::all()
{
    // The numbers follow the field order of the struct. "Cathedral" has decay 5 and brightness
    // 0.45, from which StationFXChain::apply() gets 2.25 s at Nyquist.
    // StationFXStore::applyReverb() knows "Off" by its name.
    static const std::vector<ReverbPreset> presets = {
        {"Off", 0, 1, 0.6f, 10, 40, 8000, 300},
        {"Studio Air", 0.07f, 0.8f, 0.55f, 8, 35, 9000, 350},
        {"Small Room", 0.1f, 0.55f, 0.5f, 4, 25, 7000, 250},
        {"Vocal Plate", 0.12f, 1.7f, 0.75f, 18, 55, 10000, 400},
        {"Worship Hall", 0.16f, 2.6f, 0.55f, 25, 90, 7500, 250},
        {"Concert Hall", 0.14f, 2.2f, 0.6f, 30, 100, 8000, 220},
        {"Church", 0.18f, 3.4f, 0.5f, 35, 130, 6500, 200},
        {"Cathedral", 0.22f, 5, 0.45f, 45, 160, 5500, 200},
        {"Ambient Night", 0.24f, 3.8f, 0.4f, 40, 120, 4800, 300},
    };
    return presets;
}

} // namespace quorvane
