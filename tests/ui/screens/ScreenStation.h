#pragma once

#include "station/AppState.h"
#include "support/TempStation.h"
#include "ui/screens/StationStores.h"

namespace quorvane::test {

/// A whole station in a fresh temporary folder, with the palette read from its defaults,
/// and its stores as the screens take them.
class ScreenStation {
public:
    ScreenStation();
    ~ScreenStation();

    AppState& state() { return m_state; }
    const StationStores& stores() const { return m_stores; }

private:
    TempStation m_folder;
    AppState m_state;
    StationStores m_stores;
};

} // namespace quorvane::test
