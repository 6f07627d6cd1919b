#include "AppPaths.h"
#include "AppState.h"
#include "Database.h"
#include "LibraryStore.h"
#include "TempStation.h"
#include "UserDefaults.h"

#include <gtest/gtest.h>

#include <QFile>

using namespace quorvane;

TEST(AppState, MigratesRegistersTheDefaultsAndOpensTheDatabase)
{
    test::TempStation station;
    AppState state;
    EXPECT_TRUE(state.db().isOpen());
    EXPECT_TRUE(QFile::exists(station.appFolder() + "/radio.sqlite"));
    EXPECT_EQ(AppPaths::databasePath(), station.appFolder() + "/radio.sqlite");

    auto& defaults = UserDefaults::standard();
    EXPECT_TRUE(defaults.userValue("brand.settingsMigrated").toBool());
    // Registered, not written: the user never set them.
    EXPECT_FALSE(defaults.hasUserValue("queueDepth"));
    EXPECT_EQ(defaults.integerValue("queueDepth"), 6);
    EXPECT_EQ(defaults.doubleValue("duckLevel"), 0.25);
    EXPECT_EQ(defaults.stringValue("selectionOrder"), QString("rotate"));
    EXPECT_EQ(state.library().categories().size(), 5u) << "the library is built on the database and seeded";
}
