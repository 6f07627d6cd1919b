/*
 * Holds the built-in skins as data: a table of texts and a switch of colour records, both keyed by
 * StationSkin. A stored name goes through stationSkinFromRawValue() to an enumerator, and
 * palette() turns that into a SkinPalette by value. The text table and the list of all skins rely
 * on the enumerators being numbered from 0 without gaps, because the enumerator is used directly
 * as an index. Adding a skin therefore means an enumerator, a larger count, a table row at the
 * same position and a case in the switch.
 */
#include "ui/toolkit/StationSkin.h"

namespace quorvane {

namespace {

// One skin's texts. The raw name is the key that lookups compare against, so changing it makes
// previously stored names unknown; the label and blurb can be reworded freely.
struct SkinText {
    const char* raw;
    const char* label;
    const char* blurb;
};

// In the order of StationSkin; the dashes are em dashes.
constexpr SkinText kTexts[kStationSkinCount] = {
    {"rack", "Rack", "Brushed-metal studio rack with backlit labels."},
    {"graphite", "Graphite", "Flat charcoal grey, calm and clean for long shifts."},
    {"console", "Console", "Deep blue-grey studio console with crisp blue accents."},
    {"midnight", "Midnight", "Modern dark navy with violet and teal, easy on the eyes at night."},
    {"ember", "Ember", "Warm walnut and copper, like vintage studio gear."},
    {"neon", "Neon", "Pure black with bright neon accents for a modern club look."},
    {"slate", "Slate",
     "Cool studio grey with golden-yellow highlights \u2014 a classic music-production look."},
    {"session", "Session", "Blue-grey editing suite with green meters, like a post-production room."},
    {"sand", "Sand", "Warm grey with orange and teal \u2014 minimal, built for performing live."},
    {"pattern", "Pattern", "Dark slate blue with orange and lime \u2014 a beat-maker's step-sequencer feel."},
    {"carbon", "Carbon", "Near-black carbon with hot orange accents \u2014 sleek and modern."},
    {"arctic", "Arctic", "Steel blue-grey with icy cyan \u2014 a precise mixing-console look."},
    {"indigo", "Indigo", "Deep navy with bright electric blue \u2014 clean single-window studio."},
    {"hardware", "Hardware", "Grey rack hardware with screws and red LEDs, like a wall of outboard gear."},
    {"workshop", "Workshop",
     "Neutral mid-grey with green accents \u2014 the no-nonsense engineer's default."},
    {"moss", "Moss", "Dark green-grey with lime \u2014 calm and organic for long night shifts."},
    {"crimson", "Crimson", "Charcoal with deep red highlights \u2014 bold broadcast-desk style."},
};

// Splits a 0xRRGGBB number into its bytes and gives an opaque colour: 0xE3B04B becomes red 227,
// green 176, blue 75.
QColor hex(unsigned rgb)
{
    return QColor::fromRgb((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
}
// Channels run from 0 to 1 and the result is opaque; 0.043 is about 11 on the 255 scale.
QColor rgbF(float r, float g, float b)
{
    return QColor::fromRgbF(r, g, b);
}
QColor grey(float w)
{
    return QColor::fromRgbF(w, w, w);
}
// The argument is the opacity, not the brightness. A hairline made this way lightens whatever
// steel lies under it, so it suits each surface without a colour of its own.
QColor white(float a)
{
    return QColor::fromRgbF(1, 1, 1, a);
}
QColor black(float a)
{
    return QColor::fromRgbF(0, 0, 0, a);
}

} // namespace

// Built on the first call and shared afterwards; the language makes that first initialisation
// happen once even with several threads. The cast from the loop counter is what requires gapless
// numbering. Callers get a reference that stays valid for the life of the program.
const std::array<StationSkin, kStationSkinCount>& allStationSkins()
{
    static const std::array<StationSkin, kStationSkinCount> all = [] {
        std::array<StationSkin, kStationSkinCount> skins{};
        for (int i = 0; i < kStationSkinCount; ++i)
            skins[i] = StationSkin(i);
        return skins;
    }();
    return all;
}

// Gives the text that stationSkinFromRawValue() turns back into the same skin. The index is
// unchecked, so the value must be a real enumerator.
QString rawValue(StationSkin skin)
{
    return QString::fromUtf8(kTexts[int(skin)].raw);
}
QString label(StationSkin skin)
{
    return QString::fromUtf8(kTexts[int(skin)].label);
}
// Some blurbs contain an em dash, which takes several bytes in UTF-8, so the text has to be
// decoded as UTF-8 and not as Latin-1.
QString blurb(StationSkin skin)
{
    return QString::fromUtf8(kTexts[int(skin)].blurb);
}

// Walks the skins in order and compares the whole name, with case: "neon" is found, while "Neon"
// and an empty string give nullopt, leaving the fallback to the caller. The comparison reads the
// table as Latin-1 whereas rawValue() reads it as UTF-8. The two agree as long as the raw names
// stay plain ASCII.
std::optional<StationSkin> stationSkinFromRawValue(const QString& raw)
{
    for (StationSkin skin : allStationSkins())
        if (raw == QLatin1String(kTexts[int(skin)].raw))
            return skin;
    return std::nullopt;
}

// Each record is filled by position, so the values must follow SkinPalette's field order: four
// steels, hairline, screw, amber and its dim form, cyan, green, red, violet, two text colours,
// four switches, the radius and three cap colours. Two swapped colours still compile. A field
// added in the middle of the struct shifts the meaning of everything after it here, so all the
// records have to change with it.
SkinPalette palette(StationSkin skin)
{
    switch (skin) {
    // The largest radius, 10; the platform controls' sheet cuts it to 6. Together with hardware it
    // is the only skin with all four switches on. Its cap line is translucent black, where the
    // others use an opaque colour.
    case StationSkin::rack:
        return {rgbF(0.043, 0.047, 0.055),
                rgbF(0.086, 0.094, 0.106),
                rgbF(0.13, 0.141, 0.157),
                rgbF(0.18, 0.192, 0.212),
                white(0.06),
                rgbF(0.22, 0.23, 0.25),
                rgbF(1, 0.7, 0.2),
                rgbF(0.55, 0.38, 0.12),
                rgbF(0.35, 0.86, 0.95),
                rgbF(0.42, 0.92, 0.45),
                rgbF(1, 0.33, 0.33),
                rgbF(0.68, 0.52, 1),
                grey(0.92),
                grey(0.55),
                true,
                true,
                true,
                true,
                10,
                grey(0.78),
                grey(0.42),
                black(0.55)};
    // All four switches are off, yet the screw colour is still given because the list is
    // positional. The cap line repeats steel1.
    case StationSkin::graphite:
        return {hex(0x1C1C1C),
                hex(0x2A2A2A),
                hex(0x363636),
                hex(0x464646),
                white(0.08),
                hex(0x3A3A3A),
                hex(0xE3B04B),
                hex(0x7A6030),
                hex(0x58B6C8),
                hex(0x7ACB5A),
                hex(0xE2574C),
                hex(0xA48BE0),
                hex(0xDADADA),
                hex(0x8E8E8E),
                false,
                false,
                false,
                false,
                4,
                hex(0x9A9A9A),
                hex(0x5E5E5E),
                hex(0x2A2A2A)};
    // The cap line repeats the cyan entry as a literal, so a new accent has to be entered in both
    // places. Of the switches only glow is on.
    case StationSkin::console:
        return {hex(0x12151A),
                hex(0x1B2027),
                hex(0x262D36),
                hex(0x353F4B),
                white(0.07),
                hex(0x2E3640),
                hex(0xF2C94C),
                hex(0x7D6A2C),
                hex(0x3BA4F5),
                hex(0x4FD07A),
                hex(0xFF5A5F),
                hex(0x9C8CFF),
                hex(0xE6EBF0),
                hex(0x8794A3),
                false,
                false,
                true,
                false,
                6,
                hex(0xC9D2DC),
                hex(0x6E7A88),
                hex(0x3BA4F5)};
    // Here the cap line is the violet. The platform controls still take the amber entry, a soft
    // orange, for focus frames and selections.
    case StationSkin::midnight:
        return {hex(0x0E1020),
                hex(0x161A30),
                hex(0x20264A),
                hex(0x2E3563),
                white(0.08),
                hex(0x2A3058),
                hex(0xFFB86B),
                hex(0x7A5733),
                hex(0x4FE3D1),
                hex(0x7EE787),
                hex(0xFF6B8B),
                hex(0xA78BFA),
                hex(0xE8E9F8),
                hex(0x8D92B8),
                false,
                false,
                true,
                false,
                8,
                hex(0xD6D9F2),
                hex(0x6C72A8),
                hex(0xA78BFA)};
    // Brushed, screws and glow are on but monoLabels is off. The screw colour is slightly lighter
    // than steel3, and the cap line is a dark brown used nowhere else in the record.
    case StationSkin::ember:
        return {hex(0x16110D),
                hex(0x231A14),
                hex(0x30241B),
                hex(0x423226),
                white(0.07),
                hex(0x4A3828),
                hex(0xF5A04A),
                hex(0x7A4F25),
                hex(0x7FC8B8),
                hex(0xA8C66C),
                hex(0xE5674B),
                hex(0xC99AD6),
                hex(0xF1E6DA),
                hex(0xA8927E),
                true,
                true,
                true,
                false,
                8,
                hex(0xE8D2B4),
                hex(0x8A6A4A),
                hex(0x3A2614)};
    // The screw colour equals steel3, and the cap line equals the red entry, a hot pink.
    case StationSkin::neon:
        return {hex(0x050507),
                hex(0x0D0D12),
                hex(0x16161E),
                hex(0x22222D),
                white(0.08),
                hex(0x22222D),
                hex(0xFFE14D),
                hex(0x7A6A22),
                hex(0x00E5FF),
                hex(0x39FF88),
                hex(0xFF2E7E),
                hex(0xB45CFF),
                hex(0xF2F2F7),
                hex(0x8A8A99),
                false,
                false,
                true,
                false,
                6,
                hex(0xE8E8F0),
                hex(0x5A5A6E),
                hex(0xFF2E7E)};
    // The cap line repeats amber, so caps and focused platform controls share one accent.
    case StationSkin::slate:
        return {hex(0x1E1F22),
                hex(0x2B2D31),
                hex(0x37393E),
                hex(0x484B51),
                white(0.07),
                hex(0x3A3C40),
                hex(0xF5C542),
                hex(0x7E6626),
                hex(0x5AA9F0),
                hex(0x6CCB5F),
                hex(0xF05A4F),
                hex(0xA98CF0),
                hex(0xE4E5E8),
                hex(0x91949B),
                false,
                false,
                false,
                false,
                5,
                hex(0xB9BCC2),
                hex(0x6A6D73),
                hex(0xF5C542)};
    // The cap line repeats green, while the platform controls keep the amber accent.
    case StationSkin::session:
        return {hex(0x15191E),
                hex(0x1F252C),
                hex(0x2A323B),
                hex(0x3A444F),
                white(0.07),
                hex(0x323B45),
                hex(0xE9B949),
                hex(0x765F2A),
                hex(0x47B4C9),
                hex(0x3FD06A),
                hex(0xE5484D),
                hex(0x8E8CE8),
                hex(0xDDE3EA),
                hex(0x8593A2),
                false,
                false,
                false,
                false,
                3,
                hex(0xC4CCD6),
                hex(0x66717E),
                hex(0x3FD06A)};
    // The smallest radius, 2, which passes through the sheet's limit of 6 unchanged.
    case StationSkin::sand:
        return {hex(0x1D1D1D),
                hex(0x2A2A2A),
                hex(0x3A3A39),
                hex(0x4D4C4A),
                white(0.07),
                hex(0x3E3D3B),
                hex(0xFF9F2E),
                hex(0x7F5220),
                hex(0x2EC4B6),
                hex(0x9BD34D),
                hex(0xF25C54),
                hex(0xB79CFF),
                hex(0xEDEAE4),
                hex(0x9A968F),
                false,
                false,
                false,
                false,
                2,
                hex(0xD8D4CC),
                hex(0x7A766F),
                hex(0xFF9F2E)};
    // The amber entry is really an orange; the field names mark a role, not an exact hue.
    case StationSkin::pattern:
        return {hex(0x1A1F26),
                hex(0x232A33),
                hex(0x2F3843),
                hex(0x3F4A57),
                white(0.07),
                hex(0x36404C),
                hex(0xFF8A24),
                hex(0x7E461B),
                hex(0x52C7EA),
                hex(0x9CE04A),
                hex(0xFF4F5E),
                hex(0xC08CFF),
                hex(0xE2E8EE),
                hex(0x8C98A6),
                false,
                false,
                true,
                false,
                6,
                hex(0xCAD3DC),
                hex(0x667381),
                hex(0xFF8A24)};
    // With rack, one of the two skins whose hairline is white at 0.06; the others use 0.07 or
    // 0.08.
    case StationSkin::carbon:
        return {hex(0x101010),
                hex(0x181818),
                hex(0x222222),
                hex(0x303030),
                white(0.06),
                hex(0x2A2A2A),
                hex(0xFF6F1F),
                hex(0x7F3A14),
                hex(0x4DC3FF),
                hex(0x5EE07A),
                hex(0xFF3D3D),
                hex(0xB98BFF),
                hex(0xEFEFEF),
                hex(0x8B8B8B),
                false,
                false,
                true,
                false,
                6,
                hex(0xD0D0D0),
                hex(0x5A5A5A),
                hex(0xFF6F1F)};
    // The cap line repeats cyan, which RackTheme also uses for links.
    case StationSkin::arctic:
        return {hex(0x161B21),
                hex(0x202831),
                hex(0x2C3743),
                hex(0x3D4B5A),
                white(0.08),
                hex(0x34414E),
                hex(0xF0C060),
                hex(0x7A6432),
                hex(0x5FD4F4),
                hex(0x6EDB9A),
                hex(0xF2626B),
                hex(0x9FA4FF),
                hex(0xE3EDF5),
                hex(0x8A9AAA),
                false,
                false,
                true,
                false,
                4,
                hex(0xD3DFEA),
                hex(0x6A7C8E),
                hex(0x5FD4F4)};
    // The cyan entry holds a strong blue, so links and cap lines turn blue while selections stay
    // amber.
    case StationSkin::indigo:
        return {hex(0x12141C),
                hex(0x1A1D28),
                hex(0x252937),
                hex(0x343A4D),
                white(0.07),
                hex(0x2D3244),
                hex(0xF7B955),
                hex(0x7C5E2C),
                hex(0x3D8BFF),
                hex(0x52D68A),
                hex(0xFF5C6C),
                hex(0x8F7BFF),
                hex(0xE6E8F2),
                hex(0x8A8FA6),
                false,
                false,
                true,
                false,
                6,
                hex(0xCDD3E6),
                hex(0x636B87),
                hex(0x3D8BFF)};
    // All four switches are on, and the screw colour is lighter than steel3, so the heads stand
    // out from the panel. The cap line repeats red.
    case StationSkin::hardware:
        return {hex(0x1A1B1D),
                hex(0x2B2D30),
                hex(0x3A3D41),
                hex(0x4E5257),
                white(0.08),
                hex(0x5A5E64),
                hex(0xFFC14D),
                hex(0x80612A),
                hex(0x64C8E8),
                hex(0x6EE27A),
                hex(0xFF3B30),
                hex(0xB08CFF),
                hex(0xEDEEF0),
                hex(0x9A9EA4),
                true,
                true,
                true,
                true,
                4,
                hex(0xDADDE1),
                hex(0x70757C),
                hex(0xFF3B30)};
    // All switches are off, and the cap line repeats green.
    case StationSkin::workshop:
        return {hex(0x262626),
                hex(0x333333),
                hex(0x404040),
                hex(0x525252),
                white(0.08),
                hex(0x474747),
                hex(0xE8C15A),
                hex(0x77642F),
                hex(0x6CB4D9),
                hex(0x5FD35F),
                hex(0xE8574F),
                hex(0xA592E6),
                hex(0xE6E6E6),
                hex(0x9C9C9C),
                false,
                false,
                false,
                false,
                3,
                hex(0xC8C8C8),
                hex(0x6E6E6E),
                hex(0x5FD35F)};
    // The radius of 7 is trimmed to 6 for the platform controls only.
    case StationSkin::moss:
        return {hex(0x131915),
                hex(0x1B231E),
                hex(0x263029),
                hex(0x354238),
                white(0.07),
                hex(0x2F3B32),
                hex(0xE8C66A),
                hex(0x766535),
                hex(0x6FD3C2),
                hex(0xB4E85C),
                hex(0xF0705A),
                hex(0xB79BE8),
                hex(0xE4EDE6),
                hex(0x8EA294),
                false,
                false,
                true,
                false,
                7,
                hex(0xD3E0D6),
                hex(0x6A7F70),
                hex(0xB4E85C)};
    // Red appears as the cap line, but the accent RackTheme applies is still the amber entry.
    case StationSkin::crimson:
        return {hex(0x141213),
                hex(0x1E1B1C),
                hex(0x2A2526),
                hex(0x3A3334),
                white(0.07),
                hex(0x352E2F),
                hex(0xF4B54E),
                hex(0x7B5C29),
                hex(0x5BB8D6),
                hex(0x6AD36E),
                hex(0xE5203A),
                hex(0xC48ADF),
                hex(0xF0E8E9),
                hex(0x9E9294),
                false,
                false,
                true,
                false,
                5,
                hex(0xE0D6D7),
                hex(0x75696B),
                hex(0xE5203A)};
    }
    // Reached only by a value that matches no enumerator, such as a number cast from outside the
    // range. The rack case returns directly, so this calls itself once at most. The switch has no
    // default, which lets the compiler warn about an enumerator without a case.
    return palette(StationSkin::rack);
}

} // namespace quorvane
