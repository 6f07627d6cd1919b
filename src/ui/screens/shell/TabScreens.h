#pragma once

#include "ui/screens/StationStores.h"
#include "ui/screens/shell/AppTab.h"

class QWidget;

namespace quorvane {

/// The one place that decides which screen each tab shows: it builds the tab's screen
/// afresh from the station's stores, so nothing of a screen outlives its tab.
class TabScreens {
public:
    static QWidget* make(AppTab tab, const StationStores& stores, QWidget* parent);
};

} // namespace quorvane
