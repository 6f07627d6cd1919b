#include "voice/StationIDProduction.h"

#include <cmath>

namespace quorvane {

namespace {

// Reads typed members and remembers whether every one was there with its type.
struct Reader {
    const QJsonObject& o;
    bool ok = true;

    bool flag(const char* key)
    {
        const QJsonValue v = o.value(key);
        ok = ok && v.isBool();
        return v.toBool();
    }
    QString text(const char* key)
    {
        const QJsonValue v = o.value(key);
        ok = ok && v.isString();
        return v.toString();
    }
    double number(const char* key)
    {
        const QJsonValue v = o.value(key);
        ok = ok && v.isDouble() && std::isfinite(v.toDouble());
        return v.toDouble();
    }
    std::optional<ProductionElement> element(const char* key)
    {
        const QJsonValue v = o.value(key);
        if (v.isUndefined() || v.isNull())
            return std::nullopt;
        const auto read = v.isObject() ? ProductionElement::fromJson(v.toObject()) : std::nullopt;
        ok = ok && read.has_value();
        return read;
    }
};

} // namespace

QJsonObject ProductionElement::toJson() const
{
    return QJsonObject{{"path", path}, {"name", name}, {"cueIn", cueIn}, {"cueOut", cueOut}};
}

std::optional<ProductionElement> ProductionElement::fromJson(const QJsonObject& object)
{
    Reader r{object};
    ProductionElement e;
    e.path = r.text("path");
    e.name = r.text("name");
    e.cueIn = r.number("cueIn");
    e.cueOut = r.number("cueOut");
    if (!r.ok)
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
    Reader r{object};
    StationIDProduction p;
    p.enabled = r.flag("enabled");
    p.intro = r.element("intro");
    p.bed = r.element("bed");
    p.outro = r.element("outro");
    p.bedUnderVoiceDB = float(r.number("bedUnderVoiceDB"));
    p.bedAloneDB = float(r.number("bedAloneDB"));
    p.bedLeadIn = r.number("bedLeadIn");
    p.bedTail = r.number("bedTail");
    p.introOverlap = r.number("introOverlap");
    p.outroOverlap = r.number("outroOverlap");
    if (!r.ok)
        return std::nullopt;
    return p;
}

} // namespace quorvane
