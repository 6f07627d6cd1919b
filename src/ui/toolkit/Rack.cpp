/*
 * Keeps the palette in one function-local optional that current() fills on first read, setSkin()
 * overwrites and reset() empties, which ends any reference taken earlier.
 */
#include "ui/toolkit/Rack.h"

#include <optional>

namespace quorvane {

namespace {

std::optional<SkinPalette>& storage()
{
    static std::optional<SkinPalette> palette;
    return palette;
}

} // namespace

const SkinPalette& Rack::current()
{
    auto& palette = storage();
    if (!palette) {
        const auto skin = stationSkinFromRawValue(settings::stationSkin.read());
        palette = quorvane::palette(skin.value_or(StationSkin::rack));
    }
    return *palette;
}

void Rack::setSkin(StationSkin skin)
{
    current();
    storage() = palette(skin);
    settings::stationSkin.write(rawValue(skin));
    // Emitted last, so a listener that rebuilds its views already reads the new palette.
    Q_EMIT notifier().skinChanged(skin);
}

Rack& Rack::notifier()
{
    static Rack* rack = new Rack;
    return *rack;
}

void Rack::reset()
{
    storage().reset();
}

} // namespace quorvane
