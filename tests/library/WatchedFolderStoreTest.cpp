/*
 * Drives watched folders through real files, a real database and the event loop, with a simulated
 * clock for time. A scan runs asynchronously, hands new files to the library's importer and leaves
 * its result in one status line. The tests therefore wait for the scan to end, then for the
 * import, before they rely on the tracks. They cover scans asked for from the screen, automatic
 * scans after start, on activation and by interval, and how folder rows are kept.
 */
#include "library/WatchedFolderStore.h"

#include "core/Clock.h"
#include "core/Database.h"
#include "library/LibraryStore.h"
#include "support/TempStation.h"
#include "support/TestSignals.h"
#include "core/UserDefaults.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLocale>
#include <QSignalSpy>
#include <QTest>

#include <fstream>
#include <optional>

using namespace quorvane;
using namespace quorvane::test;

namespace {

/// A station with a library, watched folders and a simulated clock.
struct WatchFixture {
    // Member order matters: the database needs the station's path and the library needs the
    // database. Destruction runs backwards, so the store goes first, while what it refers to still
    // exists.
    SimulatedClock clock{1'800'000'000};
    TempStation station;
    Database db{station.path("radio.sqlite")};
    LibraryStore library{db};
    // Left empty until watch() is first called, so a test can write files, rows and settings
    // before the store exists.
    std::optional<WatchedFolderStore> store;

    // The interval goes into the shared defaults here, ahead of the store's creation.
    explicit WatchFixture(int scanMinutes = 10)
    {
        UserDefaults::standard().setValue("watchScanMinutes", scanMinutes);
    }

    WatchedFolderStore& watch()
    {
        if (!store)
            store.emplace(db, library);
        return *store;
    }

    // The content is WAV whatever the name's extension. EXPECT is used because ASSERT can't return
    // from a function that has a result.
    QString audio(const QString& relative)
    {
        const QString path = station.path(relative);
        EXPECT_TRUE(writeWav(path, {signals::sine(440, 1.5, 22050)}, 22050));
        return path;
    }

    void garbage(const QString& relative)
    {
        QFile f(station.path(relative));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("garbage");
    }

    /// Scans from the screen and waits for its import to end; returns the status.
    QString scan(bool announce = true)
    {
        watch().rescanAll(announce);
        // The order of the waits matters: the import is under way by the time scanning ends, so an
        // empty import status then means it has finished.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !watch().scanning(); }, 30000));
        EXPECT_TRUE(QTest::qWaitFor([&] { return library.importer().importStatus().isEmpty(); }, 30000));
        return watch().status();
    }
};

} // namespace

TEST(WatchedFolderStore, WithoutFoldersOnlyTheScreenGetsAnAnswer)
{
    WatchFixture f;
    // Calling watch() here creates the store, so it exists when the activation signal is sent by
    // hand below.
    QSignalSpy scanning(&f.watch(), &WatchedFolderStore::scanningChanged);
    Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationActive);
    EXPECT_EQ(f.watch().status(), "");
    EXPECT_EQ(scanning.count(), 0);

    f.watch().rescanAll(true);
    EXPECT_EQ(f.watch().status(),
              "No watched folders yet \u2014 use \u201CWatch Folder\u2026\u201D to add your main "
              "music folder.");
}

TEST(WatchedFolderStore, ScansImportNewFilesAndReportInOneLine)
{
    WatchFixture f;
    f.audio("Music/Rock/one.wav");
    f.audio("Music/two.wav");
    const int64_t rock = *f.library.addCategory("Rock", std::nullopt);
    f.watch().add(f.station.path("Music"), rock, false, TrackType::theme);
    // This folder isn't on disk yet, which produces the "Can't reach" part of the status.
    f.watch().add(f.station.path("Unplugged"), std::nullopt, true, TrackType::music);
    ASSERT_EQ(f.watch().folders().size(), 2u);
    EXPECT_EQ(f.watch().folders()[0].lastScanText(), "not scanned yet");

    // Created after both folders are added, so it counts just the changes the scan makes.
    QSignalSpy status(&f.watch(), &WatchedFolderStore::statusChanged);
    f.watch().rescanAll(true);
    EXPECT_EQ(f.watch().status(), "Scanning\u2026");
    f.watch().rescanAll(true);
    EXPECT_EQ(status.count(), 1) << "a scan asked for while one runs is ignored";
    ASSERT_TRUE(QTest::qWaitFor([&] { return !f.watch().scanning(); }, 30000));
    EXPECT_EQ(
        f.watch().status(),
        "Found 2 new files \u2014 importing\u2026 Can't reach: Unplugged \u2014 is the drive connected?");
    EXPECT_EQ(f.library.importer().importStatus(), "Importing 0 / 2\u2026");
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.library.importer().importStatus().isEmpty(); }, 30000));
    // Both files land in the folder's own category, the one in the Rock subfolder and the one
    // above it, since mirroring is off.
    EXPECT_EQ(f.library.pools().pool(TrackType::theme, rock).size(), 2u);

    const WatchedFolder& music = f.watch().folders()[0];
    // The simulated clock stands still during the scan, so the times can be compared exactly.
    EXPECT_EQ(music.lastScan, f.clock.now());
    EXPECT_EQ(f.watch().folders()[1].lastScan, 0) << "a missing folder keeps its last scan";
    EXPECT_EQ(f.db.query("SELECT last_scan FROM watched_folders WHERE id=?", {music.id},
                         [](const DBRow& r) { return r.real(0); }),
              std::vector<double>{f.clock.now()});

    // Once the folder exists, even empty, the "Can't reach" part disappears.
    QDir().mkpath(f.station.path("Unplugged"));
    f.audio("Music/three.wav");
    EXPECT_EQ(f.scan(), "Found 1 new file \u2014 importing\u2026");
    EXPECT_EQ(f.scan(), "Up to date \u2014 nothing new found.");
    // The text compared here is what the previous scan left behind.
    EXPECT_EQ(f.scan(false), "Up to date \u2014 nothing new found.")
        << "an automatic scan that finds nothing says nothing";
    EXPECT_EQ(f.library.tracks().size(), 3u);

    f.watch().remove(music.id);
    // Loading the list again shows that the removal lasts.
    f.watch().reload();
    EXPECT_EQ(f.watch().folders().size(), 1u);
}

TEST(WatchedFolderStore, UnreadableFilesAreReportedInsteadOfOfferedAgain)
{
    WatchFixture f;
    f.audio("Drop/good.wav");
    f.garbage("Drop/broken.mp3");
    // The byte 0xfe is not valid UTF-8, so the name is built from raw bytes and written without
    // QFile.
    std::ofstream((QFile::encodeName(f.station.path("Drop")) + "/name\xfe.wav").constData()) << "x";
    f.watch().add(f.station.path("Drop"), std::nullopt, true, TrackType::music);

    // The two new files are good.wav and broken.mp3; the unreadable one is the oddly named file.
    // Once its import has failed, broken.mp3 joins the unreadable count, making 2 in the next
    // scan.
    EXPECT_EQ(f.scan(), "Found 2 new files \u2014 importing\u2026 1 file could not be read.");
    EXPECT_EQ(f.library.tracks().size(), 1u);
    EXPECT_EQ(f.scan(false), "2 files could not be read.");
    EXPECT_EQ(f.scan(), "Up to date \u2014 nothing new found. 2 files could not be read.");

    // Replaced by a readable file, the name is new again.
    ASSERT_TRUE(QFile::remove(f.station.path("Drop/broken.mp3")));
    f.audio("Drop/broken.mp3");
    QFile file(f.station.path("Drop/broken.mp3"));
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    // A time 60 seconds ahead surely differs from the first file's, even where the file system
    // stores coarse times.
    ASSERT_TRUE(
        file.setFileTime(QDateTime::currentDateTime().addSecs(60), QFileDevice::FileModificationTime));
    file.close();
    // The file with the raw-byte name remains as the one unreadable file.
    EXPECT_EQ(f.scan(), "Found 1 new file \u2014 importing\u2026 1 file could not be read.");
    EXPECT_EQ(f.library.tracks().size(), 2u);
}

TEST(WatchedFolderStore, AutomaticScansFollowTheInterval)
{
    {
        WatchFixture f(0);
        f.audio("Auto/a.wav");
        // Inserting the row directly, before the first watch() call, means the store finds the
        // folder when it is created.
        f.db.exec("INSERT INTO watched_folders(path) VALUES(?)", {f.station.path("Auto")});
        QSignalSpy scanning(&f.watch(), &WatchedFolderStore::scanningChanged);
        Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationActive);
        // Waits 3.5 seconds for a change of scanning state, leaving room for a delayed scan after
        // start.
        EXPECT_FALSE(scanning.wait(3500)) << "interval 0: no scan on activation nor after start";
        EXPECT_EQ(f.scan(), "Found 1 new file \u2014 importing\u2026") << "the screen's scan still works";
    }
    {
        WatchFixture f(10);
        f.audio("Auto/a.wav");
        f.db.exec("INSERT INTO watched_folders(path) VALUES(?)", {f.station.path("Auto")});
        f.watch();
        ASSERT_TRUE(QTest::qWaitFor([&] { return f.library.tracks().size() == 1; }, 10000))
            << "the scan after start";
        EXPECT_EQ(f.watch().status(), "Found 1 new file \u2014 importing\u2026");

        f.audio("Auto/b.wav");
        // Starts an import outside the watched folder, so that the activation below meets a busy
        // importer. b.wav stays undiscovered until the second activation.
        f.library.importer().importFiles({f.audio("elsewhere.wav")}, std::nullopt, TrackType::music);
        Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationActive);
        EXPECT_FALSE(f.watch().scanning()) << "no automatic scan while an import runs";
        ASSERT_TRUE(QTest::qWaitFor([&] { return f.library.importer().importStatus().isEmpty(); }, 30000));
        Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationActive);
        // The clock hasn't moved since the scan after start, so activation scans without waiting
        // for the 10 minutes to pass.
        EXPECT_TRUE(f.watch().scanning());
        // The three tracks are a.wav, elsewhere.wav and b.wav.
        ASSERT_TRUE(QTest::qWaitFor([&] { return f.library.tracks().size() == 3; }, 30000));
    }
}

TEST(WatchedFolderStore, TheIntervalIsCountedOnTheStationClock)
{
    WatchFixture f(10);
    f.audio("Auto/a.wav");
    f.db.exec("INSERT INTO watched_folders(path) VALUES(?)", {f.station.path("Auto")});
    f.watch();
    // Let the scan after start pass first, so that only the interval scans below.
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.library.tracks().size() == 1; }, 10000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.library.importer().importStatus().isEmpty(); }, 30000));

    const struct {
        double minutes; // since the store was made
        // The interval runs from the last scan, not on a fixed grid. After the scan at 20.5,
        // minute 30 is just 9.5 minutes later and does nothing, while 30.5 completes the ten.
        bool scans;
    } steps[] = {{9.9, false}, {10, true},  {15, false}, {19.9, false},
                 {20.5, true}, {30, false}, {30.5, true}};
    const Date start = f.clock.now();
    for (const auto& step : steps) {
        SCOPED_TRACE(step.minutes);
        f.clock.set(start + step.minutes * 60);
        f.watch().check();
        EXPECT_EQ(f.watch().scanning(), step.scans);
        // The scan must end before the next step, or its leftover state would be taken for that
        // step's result.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !f.watch().scanning(); }, 30000));
    }

    QSignalSpy interval(&f.watch(), &WatchedFolderStore::scanMinutesChanged);
    f.watch().setScanMinutes(0);
    EXPECT_EQ(interval.count(), 1);
    EXPECT_EQ(f.watch().scanMinutes(), 0);
    // A whole day passes, far beyond the earlier interval, so elapsed time can't be why nothing
    // starts.
    f.clock.advance(24 * 3600);
    f.watch().check();
    EXPECT_FALSE(f.watch().scanning()) << "interval 0: no automatic scans at all";
}

TEST(WatchedFolderStore, AFolderOutOfReachIsNamedByItsLastComponent)
{
    WatchFixture f;
    // Trailing slashes, single or double, don't leave an empty name. The folders are added as
    // Gone, Lost, Away but reported alphabetically.
    f.watch().add(f.station.home() + "/Gone/", std::nullopt, true, TrackType::music);
    f.watch().add(f.station.home() + "/Lost//", std::nullopt, true, TrackType::music);
    f.watch().add(f.station.home() + "/Away", std::nullopt, true, TrackType::music);
    EXPECT_EQ(
        f.scan().toStdString(),
        "Up to date \u2014 nothing new found. Can't reach: Away, Gone, Lost \u2014 is the drive connected?");
}

TEST(WatchedFolderStore, LastScanTextSaysTodayOrTheDate)
{
    const QLocale saved;
    // The expected texts depend on the locale, so it is fixed here and the saved default is put
    // back at the end.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
    const Date scanned = fromDateTime(QDateTime(QDate(2026, 3, 3), QTime(14, 5, 30)));
    SimulatedClock clock(scanned + 3600);
    WatchedFolder folder;
    folder.lastScan = scanned;
    EXPECT_EQ(folder.lastScanText(), "today 14:05");
    // Less than ten hours after the scan but past midnight: "today" means the same calendar day,
    // not the last 24 hours.
    clock.set(fromDateTime(QDateTime(QDate(2026, 3, 4), QTime(0, 0, 1))));
    EXPECT_EQ(folder.lastScanText(), "3 Mar 14:05");
    // A negative time counts as never scanned, not as a date before the epoch.
    folder.lastScan = -5;
    EXPECT_EQ(folder.lastScanText(), "not scanned yet");
    QLocale::setDefault(saved);
}

TEST(WatchedFolderStore, WatchingAFolderAgainTakesTheNewSettingsAndKeepsItsRow)
{
    WatchFixture f;
    f.audio("Music/one.wav");
    f.watch().add(f.station.path("Music"), std::nullopt, true, TrackType::music);
    ASSERT_EQ(f.watch().folders().size(), 1u);
    // No category is stored as NULL, and a folder not yet scanned has last_scan 0.
    EXPECT_EQ(f.db.query("SELECT COUNT(*) FROM watched_folders WHERE category_id IS NULL AND last_scan=0", {},
                         [](const DBRow& r) { return r.int64(0); }),
              std::vector<int64_t>{1});
    f.scan();
    // Copied rather than referenced, so the old values survive the second add().
    const WatchedFolder before = f.watch().folders()[0];
    ASSERT_GT(before.lastScan, 0);

    const int64_t jingles = *f.library.addCategory("Stings", std::nullopt);
    // The same path with a different category, mirroring and type updates the existing row; its id
    // and last scan time stay.
    f.watch().add(f.station.path("Music"), jingles, false, TrackType::jingle);
    ASSERT_EQ(f.watch().folders().size(), 1u);
    const WatchedFolder& after = f.watch().folders()[0];
    EXPECT_EQ(after.id, before.id);
    EXPECT_EQ(after.lastScan, before.lastScan);
    EXPECT_EQ(after.categoryID, jingles);
    EXPECT_FALSE(after.mirrorSubfolders);
    EXPECT_EQ(after.type, TrackType::jingle);
}
