#include "AppState.h"

#include "AppPaths.h"
#include "Brand.h"
#include "Database.h"
#include "StationDefaults.h"
#include "UserDefaults.h"

namespace quorvane {

AppState::AppState()
{
    // The one-time settings copy runs before the defaults exist, so it sees only what the
    // user really set.
    Brand::migrateOldSettings();
    registerStationDefaults(UserDefaults::standard());
    m_db = std::make_unique<Database>(AppPaths::databasePath());
}

AppState::~AppState() = default;

} // namespace quorvane
