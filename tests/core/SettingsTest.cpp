#include "core/JSONStore.h"
#include "support/TempStation.h"
#include "core/UserDefaults.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <cmath>

using namespace quorvane;

TEST(UserDefaults, KeepsEachValuesTypeAcrossARestart)
{
    test::TempStation station;
    {
        auto& d = UserDefaults::standard();
        d.setValue("flag", true);
        d.setValue("count", 6);
        d.setValue("name", QString("rotate"));
        d.setValue("record", QJsonObject{{"a", 1}});
    }
    UserDefaults::resetStandard();
    auto& d = UserDefaults::standard();
    EXPECT_TRUE(d.userValue("flag").isBool());
    EXPECT_TRUE(d.userValue("count").isDouble());
    EXPECT_EQ(d.integerValue("count"), 6);
    EXPECT_EQ(d.stringValue("name"), QString("rotate"));
    EXPECT_EQ(d.value("record").toObject().value("a").toInt(), 1);
    EXPECT_FALSE(d.stringValue("missing"));
}

TEST(UserDefaults, RegisteredValuesAnswerButAreNeverWritten)
{
    test::TempStation station;
    auto& d = UserDefaults::standard();
    d.registerDefaults({{"crossfadeSeconds", 5.0}});
    EXPECT_EQ(d.doubleValue("crossfadeSeconds"), 5.0);
    EXPECT_FALSE(d.hasUserValue("crossfadeSeconds"));
    d.setValue("crossfadeSeconds", 3.0);
    EXPECT_EQ(d.doubleValue("crossfadeSeconds"), 3.0);
    d.remove("crossfadeSeconds");
    EXPECT_EQ(d.doubleValue("crossfadeSeconds"), 5.0);
    d.setValue("other", std::nan(""));
    EXPECT_FALSE(d.hasUserValue("other"));
}

TEST(UserDefaults, AnUnreadableFileGivesEmptyDefaultsAndIsKeptAside)
{
    test::TempStation station;
    const QString path = UserDefaults::standard().filePath();
    UserDefaults::resetStandard();
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("{ not json");
    f.close();
    auto& d = UserDefaults::standard();
    EXPECT_FALSE(d.hasUserValue("anything"));
    EXPECT_TRUE(QFile::exists(path + ".unreadable"));
}

TEST(JSONStore, RoundTripsSortedAndIndented)
{
    test::TempStation station;
    EXPECT_TRUE(JSONStore::save(QJsonObject{{"zeta", 1}, {"alpha", QJsonArray{1, 2}}}, "stationFX"));
    EXPECT_TRUE(JSONStore::save(QJsonObject{{"zeta", 2}, {"alpha", "x"}}, "stationFX"));
    QFile f(station.appFolder() + "/stationFX.json");
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("{\n    \"alpha\": \"x\",\n    \"zeta\": 2\n}\n"));
    EXPECT_EQ(JSONStore::load("stationFX")->toObject().value("zeta").toInt(), 2);
}

TEST(JSONStore, CorruptOrMissingFilesGiveNothingAndNaNIsRefused)
{
    test::TempStation station;
    EXPECT_FALSE(JSONStore::load("streaming"));
    QFile f(JSONStore::url("streaming"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[1, 2");
    f.close();
    EXPECT_FALSE(JSONStore::load("streaming"));

    ASSERT_TRUE(JSONStore::save(QJsonObject{{"gain", 1.0}}, "stationFX"));
    EXPECT_FALSE(JSONStore::save(QJsonObject{{"gain", QJsonArray{1.0, std::nan("")}}}, "stationFX"));
    EXPECT_FALSE(JSONStore::save(QJsonObject{{"gain", INFINITY}}, "stationFX"));
    EXPECT_EQ(JSONStore::load("stationFX")->toObject().value("gain").toDouble(), 1.0);
}
