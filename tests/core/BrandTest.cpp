/*
 * Checks how a station name is reduced to its letters, marks and digits, which information keys
 * have an answer, and that migrating old settings sets its flag and leaves a present setting
 * alone.
 */
#include "core/Brand.h"
#include "support/TempStation.h"
#include "core/UserDefaults.h"

#include <gtest/gtest.h>

using namespace quorvane;

TEST(Brand, CompactKeepsLettersMarksAndDigitsOfAnyScript)
{
    // The combining accent must stay with its letter, and the last digit lies outside the 16-bit
    // range, so it takes two QChars and must be judged as one character. A name of only spaces and
    // signs leaves nothing, and the default name is used.
    const std::pair<QString, QString> cases[] = {
        {"Quorvane", "Quorvane"},
        {"Radio 1 – Nord/Süd!", "Radio1NordSüd"},
        {"Café\u0301 FM", "Café\u0301FM"},
        {"Радио 7", "Радио7"},
        {"電台 𝟘", "電台𝟘"},
        {" - ! ", "Quorvane"},
        {"", "Quorvane"},
    };
    for (const auto& [name, expected] : cases) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_EQ(Brand::compact(name), expected);
    }
    EXPECT_EQ(Brand::compactName(), "Quorvane");
}

TEST(Brand, InfoAnswersTheKnownKeysOnly)
{
    EXPECT_EQ(Brand::info("CFBundleDisplayName"), QString("Quorvane"));
    EXPECT_EQ(Brand::info("CFBundleShortVersionString"), QString(QUORVANE_VERSION));
    EXPECT_EQ(Brand::info("CFBundleIdentifier"), QString("org.quorvane.Quorvane"));
    EXPECT_FALSE(Brand::info("CFBundleExecutable"));
    EXPECT_EQ(Brand::displayName(), "Quorvane");
}

TEST(Brand, MigrationSetsItsBooleanFlagOnce)
{
    test::TempStation station;
    auto& defaults = UserDefaults::standard();
    defaults.setValue("crossfadeSeconds", 3.0);
    Brand::migrateOldSettings();
    // The stored type is checked too, since a text or number could also read as true.
    EXPECT_TRUE(defaults.userValue("brand.settingsMigrated").isBool());
    EXPECT_TRUE(defaults.boolValue("brand.settingsMigrated"));
    EXPECT_EQ(defaults.doubleValue("crossfadeSeconds"), 3.0);
}
