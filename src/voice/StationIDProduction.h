#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

namespace quorvane {

/// One piece of music a station ID uses: a file, the name the operator knows it by (also used
/// in error texts) and the part of it to play; a cue-out of 0 or less means the file's end.
struct ProductionElement {
    QString path;
    QString name;
    double cueIn = 0;
    double cueOut = 0;

    QJsonObject toJson() const;
    /// All four keys are required with their types (numbers finite).
    static std::optional<ProductionElement> fromJson(const QJsonObject& object);

    bool operator==(const ProductionElement&) const = default;
};

/// The recipe of a station ID: an optional intro sting, a bed under and around the voice,
/// an optional outro sting, and the levels and timing that place them. Stored whole as one
/// JSON object under the user default "stationIDProduction".
struct StationIDProduction {
    /// The bed levels' ranges, as the production screen offers them; a read recipe holds
    /// its levels within them, so a damaged file cannot bring a bed in too loud.
    static constexpr float kMinBedUnderVoiceDB = -30;
    static constexpr float kMaxBedUnderVoiceDB = -4;
    static constexpr float kMinBedAloneDB = -18;
    static constexpr float kMaxBedAloneDB = 0;

    bool enabled = true;
    std::optional<ProductionElement> intro;
    std::optional<ProductionElement> bed;
    std::optional<ProductionElement> outro;
    float bedUnderVoiceDB = -16;
    float bedAloneDB = -5;
    /// Seconds; a negative value counts as 0.
    double bedLeadIn = 1.2;
    double bedTail = 1.8;
    double introOverlap = 0.3;
    double outroOverlap = 0.6;

    bool hasElements() const { return intro || bed || outro; }

    /// An element that is none is left out.
    QJsonObject toJson() const;
    /// "enabled" and the six numbers are required (numbers finite, the bed levels clamped to
    /// their ranges); the elements are optional, but an element that is there must be
    /// complete. Anything else is not read (the caller takes the default recipe).
    static std::optional<StationIDProduction> fromJson(const QJsonObject& object);

    bool operator==(const StationIDProduction&) const = default;
};

} // namespace quorvane
