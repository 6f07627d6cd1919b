#include "core/TransitionSettings.h"
#include "core/UserDefaults.h"
#include "playout/PlayoutSettings.h"
#include "scheduling/PlannerSettings.h"
#include "support/TempStation.h"

#include <gtest/gtest.h>

#include <functional>

using namespace quorvane;

// The records the engine, the planner and the Auto DJ work by are read once and read again
// only when a key they name changes: a record whose own defaults drift from the table's, or
// that forgets one of its keys, would go on with a stale value for the life of the program.
TEST(SettingsRecords, StartAtTheTablesDefaultsAndHearEachOfTheirKeys)
{
    test::TempStation station;
    UserDefaults defaults(station.path("defaults.json"));
    EXPECT_EQ(TransitionSettings::read(defaults), TransitionSettings{});
    EXPECT_EQ(PlannerSettings::read(defaults), PlannerSettings{});
    EXPECT_EQ(PlayoutSettings::read(defaults), PlayoutSettings{});

    struct Case {
        const char* key;
        double value;
        std::function<double(const UserDefaults&)> field;
        std::function<bool(const QString&)> readsKey;
    };
    const Case cases[] = {
        {"crossfadeSeconds", 7.5,
         [](const UserDefaults& d) { return PlayoutSettings::read(d).crossfadeSeconds; },
         PlayoutSettings::readsKey},
        {"deadAirSeconds", 9, [](const UserDefaults& d) { return PlayoutSettings::read(d).deadAirSeconds; },
         PlayoutSettings::readsKey},
        {"duckLevel", 0.4, [](const UserDefaults& d) { return PlayoutSettings::read(d).duckLevel; },
         PlayoutSettings::readsKey},
        {"crossfadeSeconds", 7.5,
         [](const UserDefaults& d) { return PlannerSettings::read(d).transitions.crossfadeSeconds; },
         PlannerSettings::readsKey},
        {"hardTriggerFadeSeconds", 3.5,
         [](const UserDefaults& d) { return PlannerSettings::read(d).transitions.hardTriggerFadeSeconds; },
         PlannerSettings::readsKey},
        {"repeatSeparationMinutes", 90,
         [](const UserDefaults& d) { return double(PlannerSettings::read(d).repeatSeparationMinutes); },
         PlannerSettings::readsKey},
        {"artistSeparationMinutes", 20,
         [](const UserDefaults& d) { return double(PlannerSettings::read(d).artistSeparationMinutes); },
         PlannerSettings::readsKey},
        {"albumSeparationMinutes", 15,
         [](const UserDefaults& d) { return double(PlannerSettings::read(d).albumSeparationMinutes); },
         PlannerSettings::readsKey},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        defaults.setValue(c.key, c.value);
        EXPECT_DOUBLE_EQ(c.field(defaults), c.value);
        EXPECT_TRUE(c.readsKey(c.key));
    }
    defaults.setValue("selectionOrder", "random");
    EXPECT_EQ(PlannerSettings::read(defaults).order, SelectionOrder::random);
    EXPECT_TRUE(PlannerSettings::readsKey("selectionOrder"));
    EXPECT_FALSE(PlayoutSettings::readsKey("queueDepth"));
    EXPECT_FALSE(PlannerSettings::readsKey("duckLevel"));
}
