#include "carts/Cart.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>

namespace quorvane {

namespace {
/// The float as the shortest decimal that reads back as it, so 0.3 is stored as 0.3.
double shortest(float value)
{
    char text[32];
    const auto end = std::to_chars(text, text + sizeof text - 1, value).ptr;
    *end = 0;
    return std::strtod(text, nullptr);
}

constexpr std::array<std::pair<CartOptions::Over, const char*>, 4> kOverTexts = {{
    {CartOptions::Over::playOver, "playOver"},
    {CartOptions::Over::duck, "duck"},
    {CartOptions::Over::sidechain, "sidechain"},
    {CartOptions::Over::pause, "pause"},
}};
} // namespace

QString CartOptions::overText(Over over)
{
    for (const auto& [value, text] : kOverTexts)
        if (value == over)
            return text;
    return {};
}

std::optional<CartOptions::Over> CartOptions::overFromText(const QString& text)
{
    for (const auto& [value, name] : kOverTexts)
        if (text == QLatin1String(name))
            return value;
    return std::nullopt;
}

QJsonObject CartOptions::toJson() const
{
    return {{"fadeIn", fadeIn}, {"over", overText(over)}, {"duckLevel", shortest(duckLevel)}};
}

std::optional<CartOptions> CartOptions::fromJson(const QJsonObject& object)
{
    const QJsonValue fade = object.value("fadeIn");
    const QJsonValue level = object.value("duckLevel");
    const QJsonValue over = object.value("over");
    if (!fade.isDouble() || !std::isfinite(fade.toDouble()) || !level.isDouble() ||
        !std::isfinite(level.toDouble()) || !over.isString())
        return std::nullopt;
    const auto mode = overFromText(over.toString());
    if (!mode)
        return std::nullopt;
    // The level is the music's share while ducked: a damaged file neither raises the music
    // past full nor makes a value that cannot be stored again.
    return CartOptions{fade.toDouble(), *mode, float(std::clamp(level.toDouble(), 0.0, 1.0))};
}

} // namespace quorvane
