/*
 * Settings are written, read back from disk and damaged on purpose to pin down how UserDefaults
 * and JSONStore behave between those steps. UserDefaults::standard() is one shared instance:
 * resetStandard() ends it, writing what is pending, and the next standard() reads the file again.
 * The tests use that pair as a restart, so a reference taken before a reset must not be used after
 * it. Changes made on a worker thread come back through the main event loop, which a test has to
 * run before it can see them.
 */
#include "core/JSONStore.h"
#include "support/TempStation.h"
#include "core/UserDefaults.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <cmath>
#include <future>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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
    // JSON has a single number type, so the 6 stored as an integer comes back as a double and
    // integerValue() converts it.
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
    // A stored value hides the registered one: 5.0 becomes 3.0, and removing it brings 5.0 back.
    d.setValue("crossfadeSeconds", 3.0);
    EXPECT_EQ(d.doubleValue("crossfadeSeconds"), 3.0);
    d.remove("crossfadeSeconds");
    EXPECT_EQ(d.doubleValue("crossfadeSeconds"), 5.0);
    // NaN has no form in JSON, so the change is refused and nothing is stored.
    d.setValue("other", std::nan(""));
    EXPECT_FALSE(d.hasUserValue("other"));
}

TEST(UserDefaults, AnUnreadableFileGivesEmptyDefaultsAndIsKeptAside)
{
    test::TempStation station;
    const QString path = UserDefaults::standard().filePath();
    // The instance was needed only for its path. It has to go before the bad file is planted,
    // because it takes a new instance to read the file.
    UserDefaults::resetStandard();
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("{ not json");
    f.close();
    auto& d = UserDefaults::standard();
    EXPECT_FALSE(d.hasUserValue("anything"));
    EXPECT_TRUE(QFile::exists(path + ".unreadable"));

    // A second unreadable file is kept beside the first, never in its place.
    UserDefaults::resetStandard();
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("{ second");
    f.close();
    EXPECT_FALSE(UserDefaults::standard().hasUserValue("anything"));
    for (const auto& [name, content] :
         {std::pair{".unreadable", "{ not json"}, std::pair{".unreadable.2", "{ second"}}) {
        QFile kept(path + name);
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly)) << name;
        EXPECT_EQ(kept.readAll(), QByteArray(content)) << name;
    }
}

TEST(UserDefaults, AFifoOrFolderNamedLikeTheFileIsKeptAsideWithoutBlocking)
{
    for (const bool fifo : {true, false}) {
        SCOPED_TRACE(fifo ? "FIFO" : "folder");
        test::TempStation station;
        const QString path = UserDefaults::standard().filePath();
        UserDefaults::resetStandard();
        QDir().mkpath(QFileInfo(path).absolutePath());
        if (fifo)
            ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        else
            ASSERT_TRUE(QDir().mkpath(path));

        // Opening a FIFO for reading can wait forever for a writer, so the read runs on its own
        // thread with a limit of five seconds. The destructor of a future from std::async waits
        // for its thread, which is why the failing branch must open the other end before it
        // returns.
        auto reading =
            std::async(std::launch::async, [] { return UserDefaults::standard().hasUserValue("x"); });
        if (reading.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
            // Let the blocked read end so the test can report instead of hanging.
            const int writer = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_NONBLOCK);
            ::close(writer);
            FAIL() << "reading the defaults blocked";
        }
        EXPECT_FALSE(reading.get());
        // Kept aside under another name; the next change writes an ordinary file in its place.
        const QFileInfoList kept = QDir(QFileInfo(path).absolutePath())
                                       .entryInfoList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
        // The listing asks for QDir::System because Qt leaves FIFOs out without it. One entry
        // means the odd one was renamed and nothing new was written for a mere read.
        ASSERT_EQ(kept.size(), 1);
        EXPECT_NE(kept[0].fileName(), QFileInfo(path).fileName());
        EXPECT_EQ(kept[0].isDir(), !fifo);
        UserDefaults::standard().setValue("x", 1);
        UserDefaults::standard().flush();
        EXPECT_TRUE(QFileInfo(path).isFile());
        UserDefaults::resetStandard();
        EXPECT_EQ(UserDefaults::standard().integerValue("x"), 1);
        // The next round has another station, so the instance with this round's path must not live
        // on.
        UserDefaults::resetStandard();
    }
}

TEST(UserDefaults, ChangesAreReadAtOnceAndWrittenTogetherSoonAfter)
{
    test::TempStation station;
    auto& d = UserDefaults::standard();
    const QString path = d.filePath();
    // The last of the 101 changes is -100 * 0.5 = -50, the value expected both in memory and in
    // the file.
    for (int i = 0; i <= 100; ++i)
        d.setValue("mixer.gain.4", -i * 0.5);
    EXPECT_EQ(d.doubleValue("mixer.gain.4"), -50);
    // The event loop has not run since the first change, so a delayed write has had no chance yet;
    // qWaitFor() below runs it.
    EXPECT_FALSE(QFileInfo::exists(path)) << "a burst of changes is not written one by one";
    EXPECT_TRUE(QTest::qWaitFor([&] { return QFileInfo::exists(path); }, 5 * UserDefaults::kWriteDelayMs));
    // A second instance on the same path sees only what reached the disk.
    UserDefaults reread(path);
    EXPECT_EQ(reread.doubleValue("mixer.gain.4"), -50);

    // What is still pending when the defaults go is written then.
    d.setValue("queueDepth", 9);
    UserDefaults::resetStandard();
    EXPECT_EQ(UserDefaults::standard().integerValue("queueDepth"), 9);
    UserDefaults::resetStandard();
}

TEST(UserDefaults, AnnouncesEachChangeOnTheMainThreadAtOnce)
{
    test::TempStation station;
    auto& d = UserDefaults::standard();
    QSignalSpy spy(&d, &UserDefaults::changed);
    d.setValue("duckLevel", 0.5);
    d.setValue("duckLevel", 0.5); // the same value again: nothing changed
    d.setValue("duckLevel", 0.3);
    d.remove("duckLevel");
    d.remove("duckLevel");
    d.registerDefaults({{"duckLevel", 0.25}}); // a registered value is not a stored one
    // Counted without running the event loop, so the signals came directly: one for 0.5, one for
    // 0.3 and one for the first remove().
    ASSERT_EQ(spy.count(), 3);
    for (const auto& args : spy)
        EXPECT_EQ(args.at(0).toString(), "duckLevel");
}

TEST(UserDefaults, AWriteFromAWorkerIsAnnouncedOnTheMainThread)
{
    test::TempStation station;
    // Made on the worker too, as a background import can be the first to read a setting.
    UserDefaults* made = nullptr;
    // A QObject belongs to the thread that made it, and this one ends at once. Without a move to
    // the main thread, notices queued to the instance would never be delivered.
    std::thread([&] { made = &UserDefaults::standard(); }).join();
    auto& d = *made;
    std::vector<std::pair<QString, QThread*>> heard;
    // A lambda connected without a context object runs in the thread that emits, so the recorded
    // thread shows where the signal was really sent.
    QObject::connect(&d, &UserDefaults::changed,
                     [&](const QString& key) { heard.emplace_back(key, QThread::currentThread()); });
    std::thread([&] {
        d.setValue("crossfadeSeconds", 3.0);
        d.setValue("queueDepth", 4);
    }).join();
    EXPECT_TRUE(heard.empty()) << "queued to the main thread, not called on the worker";
    ASSERT_TRUE(QTest::qWaitFor([&] { return heard.size() == 2; }));
    EXPECT_EQ(heard[0].first, "crossfadeSeconds");
    EXPECT_EQ(heard[1].first, "queueDepth");
    EXPECT_EQ(heard[0].second, QCoreApplication::instance()->thread());
    EXPECT_EQ(heard[1].second, QCoreApplication::instance()->thread());
}

TEST(UserDefaults, ANoticeStillQueuedWhenTheDefaultsGoIsDropped)
{
    test::TempStation station;
    auto& d = UserDefaults::standard();
    int heard = 0;
    QObject::connect(&d, &UserDefaults::changed, [&] { ++heard; });
    std::thread([&] { d.setValue("queueDepth", 4); }).join();
    // The queued notice belongs to the instance and must go with it, or processEvents() would make
    // a call into a destroyed object.
    UserDefaults::resetStandard();
    QCoreApplication::processEvents();
    EXPECT_EQ(heard, 0);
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

TEST(JSONStore, AFifoNamedLikeTheFileGivesNothingWithoutBlockingAndIsKeptAside)
{
    test::TempStation station;
    const QString path = JSONStore::url("streaming");
    ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    auto loading = std::async(std::launch::async, [] { return JSONStore::load("streaming").has_value(); });
    if (loading.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
        // Let the blocked read end so the test can report instead of hanging.
        ::close(::open(QFile::encodeName(path).constData(), O_WRONLY | O_NONBLOCK));
        FAIL() << "loading a settings file blocked";
    }
    EXPECT_FALSE(loading.get());
    ASSERT_TRUE(JSONStore::save(QJsonObject{{"servers", QJsonArray{}}}, "streaming"));
    EXPECT_TRUE(QFileInfo(path).isFile());
    EXPECT_TRUE(QFileInfo(path + ".unreadable").exists());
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
    // Kept aside before a save writes a new one.
    ASSERT_TRUE(JSONStore::save(QJsonObject{{"servers", QJsonArray{}}}, "streaming"));
    QFile kept(JSONStore::url("streaming") + ".unreadable");
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("[1, 2"));

    ASSERT_TRUE(JSONStore::save(QJsonObject{{"gain", 1.0}}, "stationFX"));
    // The check has to reach into nested arrays, since QJsonDocument would write NaN and infinity
    // as null. Both refused saves leave 1.0 in the file.
    EXPECT_FALSE(JSONStore::save(QJsonObject{{"gain", QJsonArray{1.0, std::nan("")}}}, "stationFX"));
    EXPECT_FALSE(JSONStore::save(QJsonObject{{"gain", INFINITY}}, "stationFX"));
    EXPECT_EQ(JSONStore::load("stationFX")->toObject().value("gain").toDouble(), 1.0);
}
