/*
 * Keeps each tab's stored text, strip label and symbol in one table, which the lookup functions
 * read. Going from a tab to its row is a plain index; going from stored text to a tab is a search.
 */
#include "ui/screens/shell/AppTab.h"

namespace quorvane {

namespace {

struct TabInfo {
    AppTab tab;
    const char* raw;
    const char* label;
    RackGlyph::Kind symbol;
};

// Rows must stand in the order of the enum, because info() indexes by the enum's value and does
// not check the tab field. Changing a raw text makes values stored earlier come back as no tab.
constexpr TabInfo kTabs[kAppTabCount] = {
    {AppTab::onAir, "On Air", "ON AIR", RackGlyph::Kind::radioWaves},
    {AppTab::studio, "Studio", "STUDIO", RackGlyph::Kind::mic},
    {AppTab::sound, "Station Sound", "SOUND", RackGlyph::Kind::sliders},
    {AppTab::library, "Library", "LIBRARY", RackGlyph::Kind::noteList},
    {AppTab::program, "Clocks, Schedule & Events", "PROGRAM", RackGlyph::Kind::calendar},
    {AppTab::streaming, "Streaming", "STREAM", RackGlyph::Kind::antenna},
    {AppTab::settings, "Settings", "SETUP", RackGlyph::Kind::gear},
};

const TabInfo& info(AppTab tab)
{
    return kTabs[static_cast<int>(tab)];
}

} // namespace

const std::array<AppTab, kAppTabCount>& allAppTabs()
{
    static const std::array<AppTab, kAppTabCount> tabs = {AppTab::onAir,   AppTab::studio,  AppTab::sound,
                                                          AppTab::library, AppTab::program, AppTab::streaming,
                                                          AppTab::settings};
    return tabs;
}

QString rawValue(AppTab tab)
{
    return QString::fromUtf8(info(tab).raw);
}

std::optional<AppTab> appTabFromRawValue(const QString& raw)
{
    // The Latin-1 comparison agrees with the UTF-8 decoding in rawValue() only while the raw texts
    // are plain ASCII.
    for (const TabInfo& t : kTabs)
        if (raw == QLatin1String(t.raw))
            return t.tab;
    return std::nullopt;
}

QString stripLabel(AppTab tab)
{
    return QString::fromUtf8(info(tab).label);
}

RackGlyph::Kind stripSymbol(AppTab tab)
{
    return info(tab).symbol;
}

} // namespace quorvane
