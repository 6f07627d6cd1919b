#pragma once

#include "ui/toolkit/RackGlyph.h"

#include <QString>

#include <array>
#include <optional>

namespace quorvane {

/// The tabs of the main window, in the order of the strip. The raw value is the tab's
/// stored text; the strip shows its label and symbol.
enum class AppTab { onAir, studio, sound, library, program, streaming, settings };

inline constexpr int kAppTabCount = 7;

/// Every tab in strip order.
const std::array<AppTab, kAppTabCount>& allAppTabs();
QString rawValue(AppTab tab);
/// The tab whose stored text is exactly `raw` (case and spacing count); none otherwise.
std::optional<AppTab> appTabFromRawValue(const QString& raw);
QString stripLabel(AppTab tab);
RackGlyph::Kind stripSymbol(AppTab tab);

} // namespace quorvane
