/*
 * Maps a tab to a newly built screen widget and keeps no record of it. Each call creates another
 * screen, owned by the parent passed in; with a null parent the caller must delete it.
 */
#include "ui/screens/shell/TabScreens.h"

#include "ui/screens/library/LibraryView.h"
#include "ui/screens/onair/OnAirView.h"
#include "ui/screens/shell/ProgramView.h"
#include "ui/screens/settings/SettingsView.h"
#include "ui/screens/streaming/StreamingView.h"
#include "ui/screens/sound/SoundView.h"
#include "ui/screens/studio/StudioScreen.h"

namespace quorvane {

QWidget* TabScreens::make(AppTab tab, const StationStores& stores, QWidget* parent)
{
    // There is no default case, so compilers that check enum switches can warn when a tab has no
    // screen.
    switch (tab) {
    case AppTab::onAir:
        return new OnAirView(stores, parent);
    case AppTab::studio:
        return new StudioScreen(stores, parent);
    case AppTab::sound:
        return new SoundView(stores.stationFX, parent);
    case AppTab::library:
        return new LibraryView(stores, nullptr, parent);
    case AppTab::program:
        return new ProgramView(stores, parent);
    case AppTab::streaming:
        return new StreamingView(stores, nullptr, parent);
    case AppTab::settings:
        return new SettingsView(stores, parent);
    }
    // Reached only by a value that matches no case.
    return nullptr;
}

} // namespace quorvane
