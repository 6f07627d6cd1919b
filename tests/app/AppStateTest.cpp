/*
 * Builds a whole AppState on an empty temporary station and checks what holds right after
 * construction: the database file, the defaults, and an idle engine with the saved sound. The
 * TempStation comes first in both tests because AppState's paths lead into its folder.
 */
#include "AppPaths.h"
#include "AppState.h"
#include "Database.h"
#include "JSONStore.h"
#include "NowPlayingCenter.h"
#include "PlayoutEngine.h"
#include "StationFXChain.h"
#include "StationFXStore.h"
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
    // Reading falls back to the registered value: queueDepth gives 6 although the user has none
    // stored.
    EXPECT_EQ(defaults.integerValue("queueDepth"), 6);
    EXPECT_EQ(defaults.doubleValue("duckLevel"), 0.25);
    EXPECT_EQ(defaults.stringValue("selectionOrder"), QString("rotate"));
    EXPECT_EQ(state.library().categories().size(), 5u) << "the library is built on the database and seeded";
}

TEST(AppState, BuildsTheEngineIdleWithTheSavedStationSound)
{
    test::TempStation station;
    StationFXSettings saved;
    saved.eqOn = true;
    saved.outputDB = -3;
    // Saved before AppState exists, since the settings are expected in place once it is built.
    // eqOn = true must reach the engine as eqBypassed = false, and outputDB = -3 as a global gain
    // of -3.
    ASSERT_TRUE(JSONStore::save(saved.toJson(), "stationFX"));
    AppState state;
    EXPECT_FALSE(state.engine().isRunning()) << "the graph starts on the first play, not at launch";
    EXPECT_FALSE(state.engine().isPlaying());
    EXPECT_EQ(state.stationFX().settings(), saved);
    EXPECT_FALSE(state.engine().stationFX().parameters().eqBypassed);
    EXPECT_EQ(state.engine().stationFX().parameters().eqGlobalGainDB, -3);
    EXPECT_EQ(state.nowPlaying().current(), NowPlayingInfo::idle());
}
