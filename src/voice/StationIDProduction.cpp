/*
 * Translates the station-ID recipe and its music elements to and from JSON. Reading goes through a
 * JsonFields reader that is asked for each field in turn and judged once at the end, so a single
 * bad field rejects the whole object instead of giving a half-read recipe. The optional elements
 * share that reader, which lets a broken element fail the recipe around it.
 */
#include "voice/StationIDProduction.h"

#include "core/JsonFields.h"

namespace quorvane {

namespace {

// An optional element: absent or null is none; anything else must be a whole element.
std::optional<ProductionElement> element(JsonFields& fields, const QJsonObject& object, const char* key)
{
    const QJsonValue v = object.value(key);
    if (v.isUndefined() || v.isNull())
        return std::nullopt;
    // A value that is not an object, such as a string, ends up like an incomplete element: both
    // give nullopt here, and the require() below turns that into a failed read. Without it a
    // damaged element would pass for one the operator never chose.
    const auto read = v.isObject() ? ProductionElement::fromJson(v.toObject()) : std::nullopt;
    fields.require(read.has_value());
    return read;
}

} // namespace

QJsonObject ProductionElement::toJson() const
{
    return QJsonObject{{"path", path}, {"name", name}, {"cueIn", cueIn}, {"cueOut", cueOut}};
}

std::optional<ProductionElement> ProductionElement::fromJson(const QJsonObject& object)
{
    JsonFields r{object};
    ProductionElement e;
    e.path = r.text("path");
    e.name = r.text("name");
    e.cueIn = r.number("cueIn");
    e.cueOut = r.number("cueOut");
    if (!r.ok())
        return std::nullopt;
    return e;
}

QJsonObject StationIDProduction::toJson() const
{
    QJsonObject o{
        {"enabled", enabled},
        {"bedUnderVoiceDB", double(bedUnderVoiceDB)},
        {"bedAloneDB", double(bedAloneDB)},
        {"bedLeadIn", bedLeadIn},
        {"bedTail", bedTail},
        {"introOverlap", introOverlap},
        {"outroOverlap", outroOverlap},
    };
    // An absent element writes no key, which element() reads back as none.
    if (intro)
        o["intro"] = intro->toJson();
    if (bed)
        o["bed"] = bed->toJson();
    if (outro)
        o["outro"] = outro->toJson();
    return o;
}

std::optional<StationIDProduction> StationIDProduction::fromJson(const QJsonObject& object)
{
    JsonFields r{object};
    StationIDProduction p;
    p.enabled = r.flag("enabled");
    p.intro = element(r, object, "intro");
    p.bed = element(r, object, "bed");
    p.outro = element(r, object, "outro");
    // The levels are clamped rather than refused: a stored bedUnderVoiceDB of 0 reads as -4, and
    // the rest of the recipe survives.
    p.bedUnderVoiceDB = r.level("bedUnderVoiceDB", kMinBedUnderVoiceDB, kMaxBedUnderVoiceDB);
    p.bedAloneDB = r.level("bedAloneDB", kMinBedAloneDB, kMaxBedAloneDB);
    p.bedLeadIn = r.number("bedLeadIn");
    p.bedTail = r.number("bedTail");
    p.introOverlap = r.number("introOverlap");
    p.outroOverlap = r.number("outroOverlap");
    if (!r.ok())
        return std::nullopt;
    return p;
}

} // namespace quorvane
