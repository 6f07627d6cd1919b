/*
 * Failed writes in the settings folder must leave the old bytes on disk, be announced once, and
 * stop mattering as soon as there is room. The parameterised fixture runs its tests against either
 * form of fullness, saving through JSONStore or UserDefaults and reading back both the raw file
 * and the store. Notices has to exist before the failing write, since it registers the callback
 * that collects the texts. Further tests cover files kept aside and a read-only folder.
 */
#include "core/JSONStore.h"
#include "core/SafeFileWrite.h"
#include "core/SettingsNotices.h"
#include "core/UserDefaults.h"
#include "support/SmallDisk.h"
#include "support/TempStation.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include <unistd.h>

using namespace quorvane;

namespace {

// A file that can't be opened gives a marker instead of empty bytes, so a comparison tells a lost
// file from an emptied one.
QByteArray contents(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(missing)");
}

/// What the status line was told about the settings files.
struct Notices {
    // Ties the callback to this object. A QObject member also makes the struct non-copyable, so
    // the this pointer captured by the callback can't end up belonging to a stale copy.
    QObject context;
    QStringList said;
    Notices()
    {
        SettingsNotices::showThrough(&context, [this](const QString& text) { said << text; });
    }
    /// The notices that `file` could not be written, once what is queued has arrived.
    QStringList about(const QString& file)
    {
        // said is never cleared, so the counts add up over a test: one notice after the first
        // failure, two after the second.
        QCoreApplication::processEvents();
        return said.filter("couldn't write " + file);
    }
};

/// Makes the settings folder full and frees it again: by the seam that fails every flush,
/// or by a real full tmpfs mounted over the folder.
class DiskFull {
public:
    virtual ~DiskFull() = default;
    virtual bool available() const { return true; }
    virtual void fill() = 0;
    virtual void makeRoom() = 0;
};

class FailingFlush : public DiskFull {
public:
    void fill() override { m_failure = std::make_unique<SafeFileWrite::FlushFailureForTesting>(); }
    void makeRoom() override { m_failure.reset(); }

private:
    std::unique_ptr<SafeFileWrite::FlushFailureForTesting> m_failure;
};

class FullTmpfs : public DiskFull {
public:
    explicit FullTmpfs(const QString& folder) : m_disk(folder) {}
    bool available() const override { return m_disk.mounted(); }
    void fill() override { m_disk.fill(); }
    void makeRoom() override { m_disk.makeRoom(); }

private:
    test::SmallDisk m_disk;
};

class SettingsOnAFullDisk : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override
    {
        if (GetParam() == "tmpfs")
            m_disk = std::make_unique<FullTmpfs>(m_station.appFolder());
        else
            m_disk = std::make_unique<FailingFlush>();
        if (!m_disk->available())
            GTEST_SKIP() << "a tmpfs can't be mounted here; the flush seam covers the same path";
    }

    // Declared before m_disk and so destroyed after it: the mount or the failing flush ends while
    // the station still exists.
    test::TempStation m_station;
    std::unique_ptr<DiskFull> m_disk;
};

} // namespace

TEST_P(SettingsOnAFullDisk, AJSONFileKeepsItsOldContentAndTheFailureIsSaidOnce)
{
    Notices notices;
    const QJsonObject servers{{"servers", QJsonArray{QJsonObject{{"name", "Main"}, {"port", 8000}}}}};
    // Without this first save there would be no old content, and the comparison below would hold
    // for a file that was never written.
    ASSERT_TRUE(JSONStore::save(servers, "streaming"));
    const QByteArray before = contents(JSONStore::url("streaming"));

    m_disk->fill();
    QJsonObject more = servers;
    more.insert("servers",
                QJsonArray{servers.value("servers").toArray().at(0), QJsonObject{{"name", "Backup"}}});
    EXPECT_FALSE(JSONStore::save(more, "streaming"));
    EXPECT_FALSE(JSONStore::save(more, "streaming"));
    EXPECT_EQ(contents(JSONStore::url("streaming")), before);
    EXPECT_EQ(JSONStore::load("streaming")->toObject(), servers);
    const QStringList said = notices.about("streaming.json");
    ASSERT_EQ(said.size(), 1) << said.join('\n').toStdString();
    EXPECT_TRUE(said.first().startsWith("Settings not saved")) << said.first().toStdString();

    // Once there is room the next change is written, and a later failure is said again.
    m_disk->makeRoom();
    // A successful save arms the notice again. The two failures in a row gave one notice, and the
    // failure after this save brings the total to two.
    EXPECT_TRUE(JSONStore::save(more, "streaming"));
    EXPECT_EQ(JSONStore::load("streaming")->toObject(), more);
    m_disk->fill();
    EXPECT_FALSE(JSONStore::save(servers, "streaming"));
    EXPECT_EQ(notices.about("streaming.json").size(), 2);
}

TEST_P(SettingsOnAFullDisk, TheDefaultsKeepTheirFileAndWriteThePendingChangeOnceThereIsRoom)
{
    Notices notices;
    const QString path = m_station.appFolder() + "/defaults.json";
    {
        UserDefaults defaults(path);
        defaults.setValue("volume", 3);
        defaults.flush();
        const QByteArray before = contents(path);
        ASSERT_TRUE(before.contains("\"volume\": 3"));

        m_disk->fill();
        defaults.setValue("volume", 4);
        defaults.flush();
        EXPECT_EQ(contents(path), before);
        EXPECT_EQ(notices.about("defaults.json").size(), 1);

        // Nothing changed since, yet the change that did not reach the file still does.
        m_disk->makeRoom();
        // A failed flush must leave the change pending; if it were marked as written, 4 would be
        // lost here and the file would keep 3.
        defaults.flush();
        EXPECT_TRUE(contents(path).contains("\"volume\": 4"));
    }
    EXPECT_EQ(UserDefaults(path).integerValue("volume"), 4);
}

// Each value becomes the end of a test's name, so it may hold only letters, digits and
// underscores. SetUp() compares with tmpfs and takes anything else as the flush seam.
INSTANTIATE_TEST_SUITE_P(Disks, SettingsOnAFullDisk, ::testing::Values("flushSeam", "tmpfs"),
                         [](const auto& info) { return info.param; });

TEST(SettingsNotices, AFileKeptAsideIsSaidWithTheNameOfItsCopy)
{
    test::TempStation station;
    Notices notices;
    // The QFile closes when the lambda returns, so the bytes are on disk before the store reads
    // them.
    const auto write = [](const QByteArray& content) {
        QFile f(JSONStore::url("cartTimers"));
        return f.open(QIODevice::WriteOnly) && f.write(content) == content.size();
    };
    ASSERT_TRUE(write("{ not json"));
    // Loading moves the broken file away, so the next write starts a new file and the second copy
    // needs the suffix .2.
    EXPECT_FALSE(JSONStore::load("cartTimers"));
    // Valid JSON that its store could not decode.
    ASSERT_TRUE(write("{\"fine\": true}"));
    JSONStore::keepAsideUndecodable("cartTimers");
    QCoreApplication::processEvents();
    const QStringList said = notices.said.filter("cartTimers.json");
    ASSERT_EQ(said.size(), 2) << said.join('\n').toStdString();
    EXPECT_TRUE(said[0].contains("is not valid JSON; it was kept as cartTimers.json.unreadable"))
        << said[0].toStdString();
    EXPECT_TRUE(said[1].contains(
        "holds values this version cannot read; it was kept as cartTimers.json.unreadable.2"))
        << said[1].toStdString();
}

TEST(SettingsNotices, AReadOnlySettingsFolderLosesNothingAndIsSaidOnce)
{
    test::TempStation station;
    // A read-only mount stops root too; a folder without write permission stops anyone else.
    test::SmallDisk disk(station.appFolder());
    if (!disk.mounted() && ::geteuid() == 0)
        GTEST_SKIP() << "root writes into any folder, and no tmpfs can be mounted here";
    // Saved after the mount, which would hide a file written earlier, and before the folder
    // becomes read-only.
    ASSERT_TRUE(JSONStore::save(QJsonObject{{"gain", 1.0}}, "stationFX"));
    const QByteArray before = contents(JSONStore::url("stationFX"));
    Notices notices;
    if (disk.mounted())
        ASSERT_TRUE(disk.setReadOnly(true));
    else
        ASSERT_TRUE(QFile::setPermissions(station.appFolder(), QFile::ReadOwner | QFile::ExeOwner));

    EXPECT_FALSE(JSONStore::save(QJsonObject{{"gain", 2.0}}, "stationFX"));
    EXPECT_FALSE(JSONStore::save(QJsonObject{{"gain", 3.0}}, "stationFX"));
    // The folder keeps read and execute permission, so the old file can still be opened for this
    // comparison.
    EXPECT_EQ(contents(JSONStore::url("stationFX")), before);
    EXPECT_EQ(notices.about("stationFX.json").size(), 1) << notices.said.join('\n').toStdString();

    if (disk.mounted())
        ASSERT_TRUE(disk.setReadOnly(false));
    else
        QFile::setPermissions(station.appFolder(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_TRUE(JSONStore::save(QJsonObject{{"gain", 3.0}}, "stationFX"));
}
