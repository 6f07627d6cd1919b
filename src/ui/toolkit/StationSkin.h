#pragma once

#include "ui/toolkit/SkinPalette.h"

#include <QString>

#include <array>
#include <optional>

namespace quorvane {

/// The named skins the operator picks from, in the order the appearance panel lists them.
/// The raw value is what "stationSkin" stores.
enum class StationSkin {
    rack,
    graphite,
    console,
    midnight,
    ember,
    neon,
    slate,
    session,
    sand,
    pattern,
    carbon,
    arctic,
    indigo,
    hardware,
    workshop,
    moss,
    crimson
};

inline constexpr int kStationSkinCount = 17;

/// Every skin in list order.
const std::array<StationSkin, kStationSkinCount>& allStationSkins();
QString rawValue(StationSkin skin);
/// The skin whose raw value is exactly `raw` (case-sensitive); none for any other text.
std::optional<StationSkin> stationSkinFromRawValue(const QString& raw);
QString label(StationSkin skin);
QString blurb(StationSkin skin);
/// Builds the skin's palette anew on every call; views read `Rack::current()` instead.
SkinPalette palette(StationSkin skin);

} // namespace quorvane
