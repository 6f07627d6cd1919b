#include "AppState.h"

#include "AppPaths.h"
#include "Brand.h"
#include "ClockStore.h"
#include "Database.h"
#include "LibraryStore.h"
#include "StationDefaults.h"
#include "TimedEventStore.h"
#include "UserDefaults.h"
#include "WatchedFolderStore.h"

namespace quorvane {

AppState::AppState()
{
    // The one-time settings copy runs before the defaults exist, so it sees only what the
    // user really set.
    Brand::migrateOldSettings();
    registerStationDefaults(UserDefaults::standard());
    m_db = std::make_unique<Database>(AppPaths::databasePath());
    m_library = std::make_unique<LibraryStore>(*m_db);
    m_clocks = std::make_unique<ClockStore>(*m_db);
    m_events = std::make_unique<TimedEventStore>(*m_db);
    m_watchedFolders = std::make_unique<WatchedFolderStore>(*m_db, *m_library);
}

AppState::~AppState() = default;

} // namespace quorvane
