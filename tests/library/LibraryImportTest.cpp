#include "library/LibraryStore.h"

#include "core/Clock.h"
#include "core/Database.h"
#include "support/TempStation.h"
#include "support/TestSignals.h"
#include "core/UserDefaults.h"
#include "support/LibraryTracks.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTest>

#include <fstream>
#include <sys/stat.h>
#include <memory>

using namespace quorvane;
using namespace quorvane::test;

namespace {

constexpr int kRate = 44100;

/// A station with a library and a folder of generated audio files.
struct ImportFixture {
    TempStation station;
    Database db{station.path("radio.sqlite")};
    LibraryStore store{db};

    /// A WAV file: 1 s of silence, `seconds` of tone, 1 s of silence.
    QString audio(const QString& relative, double seconds = 2)
    {
        const QString path = station.path(relative);
        const Samples s =
            signals::concat(signals::concat(signals::silence(1, kRate), signals::sine(440, seconds, kRate)),
                            signals::silence(1, kRate));
        EXPECT_TRUE(writeWav(path, {s}, kRate));
        return path;
    }

    QString text(const QString& relative)
    {
        const QString path = station.path(relative);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not audio at all\n");
        return path;
    }

    /// Waits until no import or re-scan runs.
    void waitIdle()
    {
        ASSERT_TRUE(QTest::qWaitFor([&] { return store.importer().importStatus().isEmpty(); }, 30000));
    }

    /// Imports a folder and waits for the walk and the import to end.
    void importFolders(const QString& folder, std::optional<int64_t> category, bool mirror, TrackType type)
    {
        store.importer().importFolders({folder}, category, mirror, type);
        EXPECT_EQ(store.importer().importStatus(), "Importing\u2026") << "while the folder is walked";
        waitIdle();
    }

    std::optional<Track> byName(const QString& fileName) const
    {
        for (const Track& t : store.tracks())
            if (t.path.endsWith("/" + fileName))
                return t;
        return std::nullopt;
    }

    QString categoryOf(const QString& fileName)
    {
        const auto t = byName(fileName);
        return t ? store.path(t->categoryID) : QString("(missing)");
    }
};

} // namespace

TEST(LibraryImport, ChosenFilesNeedAnAudioExtension)
{
    ImportFixture f;
    const QString a = f.audio("chosen/a.mp3");
    const QString b = f.text("chosen/b.TXT");
    const QString c = f.audio("chosen/c.WAV");
    QSignalSpy status(&f.store.importer(), &LibraryImporter::importStatusChanged);

    f.store.importer().importFiles({b}, std::nullopt, TrackType::music);
    EXPECT_EQ(status.count(), 0) << "nothing to import: no status, no task";

    f.store.importer().importFiles({a, b, c}, std::nullopt, TrackType::jingle);
    EXPECT_EQ(f.store.importer().importStatus(), "Importing 0 / 2\u2026");
    f.waitIdle();
    ASSERT_EQ(f.store.tracks().size(), 2u);
    const Track track = *f.byName("c.WAV");
    EXPECT_EQ(track.title, "c");
    EXPECT_EQ(track.type, TrackType::jingle);
    EXPECT_NEAR(track.duration, 4.0, 1e-9);
    EXPECT_NEAR(track.cueIn, 0.99, 0.02);
    EXPECT_NEAR(track.cueOut, 3.05, 0.02);
}

TEST(LibraryImport, TheStatusStaysUntilTheLastOfImportsSideBySideEnds)
{
    ImportFixture f;
    const QString one = f.audio("one/a.wav", 1);
    QStringList many;
    for (int i = 0; i < 12; ++i)
        many << f.audio(QString("many/%1.wav").arg(i), 3);
    f.store.importer().importFiles(many, std::nullopt, TrackType::music);
    f.store.importer().importFiles({one}, std::nullopt, TrackType::jingle);
    // Whenever the status reads empty, every file of both imports is in.
    QObject::connect(&f.store.importer(), &LibraryImporter::importStatusChanged, [&] {
        if (f.store.importer().importStatus().isEmpty()) {
            EXPECT_EQ(f.store.tracks().size(), 13u);
        }
    });
    f.waitIdle();
    EXPECT_EQ(f.store.tracks().size(), 13u);
}

TEST(LibraryImport, FolderTreeIsMirroredAndOnlyReadableLocalAudioComesIn)
{
    ImportFixture f;
    f.audio("Jingles/x.wav");
    f.audio("Jingles/Short/y.wav");
    f.audio("Jingles/.hidden/z.wav");
    f.audio("Jingles/Empty/notes.txt.wav.txt");
    f.text("Jingles/broken.mp3");
    f.audio("elsewhere/linked.wav");
    ASSERT_TRUE(QFile::link(f.station.path("elsewhere"), f.station.path("Jingles/link")));
    ASSERT_TRUE(QFile::link(f.station.path("elsewhere/linked.wav"), f.station.path("Jingles/link.wav")));
    const QByteArray badName = QFile::encodeName(f.station.path("Jingles")) + "/bad\xff.wav";
    std::ofstream(badName.constData()) << "x";

    int unreadable = 0;
    const auto files = LibraryImporter::collectAudioFiles(f.station.path("Jingles") + "/./", &unreadable);
    EXPECT_EQ(unreadable, 1);
    ASSERT_EQ(files.size(), 3u);
    EXPECT_EQ(files[0].path, f.station.path("Jingles/Short/y.wav"));
    EXPECT_EQ(files[0].folders, (QStringList{"Jingles", "Short"}));
    EXPECT_EQ(files[1].path, f.station.path("Jingles/broken.mp3"));
    EXPECT_EQ(files[2].folders, QStringList{"Jingles"});

    const int64_t station = *f.store.addCategory("Station", std::nullopt);
    QStringList seen;
    QObject::connect(&f.store.importer(), &LibraryImporter::importStatusChanged,
                     [&] { seen << f.store.importer().importStatus(); });
    f.importFolders(f.station.path("Jingles"), station, true, TrackType::jingle);
    EXPECT_EQ(f.store.tracks().size(), 2u);
    EXPECT_EQ(seen.first(), "Importing\u2026");
    EXPECT_EQ(seen.mid(1, 2), (QStringList{"Importing 0 / 3\u2026", "Importing 1 / 3\u2026"}))
        << "the status stays taken from the walk to the end";
    EXPECT_EQ(seen.last(), "");
    EXPECT_EQ(f.categoryOf("x.wav"), "Station \u203A Jingles");
    EXPECT_EQ(f.categoryOf("y.wav"), "Station \u203A Jingles \u203A Short");
    for (const LibraryCategory& c : f.store.categories())
        EXPECT_NE(c.name, "Empty") << "a folder without audio files becomes no category";
    EXPECT_TRUE(f.store.importer().rejectedFiles().contains(f.station.path("Jingles/broken.mp3")));

    // Known files are refiled, not measured again: without mirroring both go to Station.
    f.importFolders(f.station.path("Jingles"), station, false, TrackType::music);
    EXPECT_EQ(f.categoryOf("x.wav"), "Station");
    EXPECT_EQ(f.categoryOf("y.wav"), "Station");
    EXPECT_EQ(f.byName("y.wav")->type, TrackType::music);

    // Mirroring into no category starts at the top.
    f.importFolders(f.station.path("Jingles"), std::nullopt, true, TrackType::music);
    EXPECT_EQ(f.categoryOf("x.wav"), "Jingles");

    // A folder whose only audio is hidden: the walk finds nothing and the status clears.
    f.audio("Hidden/.inner/h.wav");
    f.importFolders(f.station.path("Hidden"), std::nullopt, true, TrackType::music);
    EXPECT_EQ(f.store.tracks().size(), 2u);
}

TEST(LibraryImport, ReimportKeepsCuePointsAndTags)
{
    ImportFixture f;
    const QString path = f.audio("song.wav", 2);
    f.store.importer().importFiles({path}, std::nullopt, TrackType::music);
    f.waitIdle();
    const Track before = *f.byName("song.wav");

    f.audio("song.wav", 5); // the file changed on disk; the library keeps what it measured
    const int64_t shows = *f.store.addCategory("Shows", std::nullopt);
    f.store.importer().importFiles({path}, shows, TrackType::sermon);
    f.waitIdle();
    ASSERT_EQ(f.store.tracks().size(), 1u);
    const Track after = f.store.tracks().front();
    EXPECT_EQ(after.id, before.id);
    EXPECT_EQ(after.categoryID, shows);
    EXPECT_EQ(after.type, TrackType::sermon);
    EXPECT_EQ(after.duration, before.duration);
    EXPECT_EQ(after.cueOut, before.cueOut);
    EXPECT_EQ(after.title, before.title);
}

TEST(LibraryImport, TheClosingStepAddsExactlyTheNewRowsWhereAFullReloadWouldPutThem)
{
    // The import's closing step places the rows it added without reading the library again:
    // what it leaves must be what a full reload reads, in the same order, ties in titles
    // included (the old and new "b" share a title).
    enum Extra { none, reimport, corrupt, removal };
    const struct {
        const char* what;
        Extra extra;
    } cases[] = {{"new files", none},
                 {"a re-import", reimport},
                 {"a corrupt file", corrupt},
                 {"a removal during the import", removal}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ImportFixture f;
        const QStringList old = {f.audio("old/b.wav"), f.audio("old/d.wav")};
        const int64_t shows = *f.store.addCategory("Shows", std::nullopt);
        f.store.importer().importFiles(old, std::nullopt, TrackType::music);
        f.waitIdle();
        ASSERT_EQ(f.store.tracks().size(), 2u);

        QStringList files = {f.audio("new/b.wav"), f.audio("new/a.wav"), f.audio("new/c.wav")};
        if (c.extra == reimport)
            files << old;
        if (c.extra == corrupt)
            files << f.text("new/broken.wav");
        QSignalSpy replaced(&f.store, &LibraryStore::tracksReplaced);
        f.store.importer().importFiles(files, shows, TrackType::music);
        if (c.extra == removal)
            f.store.removeTracks({f.byName("d.wav")->id});
        f.waitIdle();

        const std::vector<Track> placed = f.store.tracks();
        QStringList added;
        for (const Track& t : placed)
            if (t.path.contains("/new/"))
                added << QFileInfo(t.path).fileName();
        EXPECT_EQ(added, QStringList({"a.wav", "b.wav", "c.wav"}));
        EXPECT_EQ(placed.size(), c.extra == removal ? 4u : 5u);
        EXPECT_EQ(replaced.count(), 0) << "the views following the rows have them all already";
        test::reloadTracks(f.store);
        EXPECT_EQ(f.store.tracks(), placed);
    }
}

TEST(LibraryImport, TheClosingStepLeavesTheLatestPlaysAndTheListAFullReloadReads)
{
    // The closing step is worked out on a worker and keeps the latest play per artist and album
    // where the import cannot have changed them. Whatever happened to the list before or while it
    // is worked out, what it leaves must be what a full reload gives.
    enum Extra { plays, removal, clockBack, removalMeanwhile };
    const struct {
        const char* what;
        Extra extra;
    } cases[] = {{"plays before the import", plays},
                 {"a played track removed before it", removal},
                 {"a play with the clock set back", clockBack},
                 {"a removal while the closing step is worked out", removalMeanwhile}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SimulatedClock clock(2'000'000);
        ImportFixture f;
        for (const char* title : {"x", "y", "z"})
            f.db.exec("INSERT INTO tracks(path, title, artist, album) VALUES(?, ?, 'Abba', ?)",
                      {QString("/known/%1.mp3").arg(title), QString(title), QString("Album %1").arg(title)});
        test::reloadTracks(f.store);
        const auto id = [&](const char* title) {
            for (const Track& t : f.store.tracks())
                if (t.title == title)
                    return t.id;
            return int64_t(-1);
        };
        f.store.markPlayed(id("y"));
        clock.advance(100);
        f.store.markPlayed(id("x"));
        if (c.extra == removal)
            f.store.removeTracks({id("x")});
        if (c.extra == clockBack) {
            clock.advance(-500);
            f.store.markPlayed(id("x"));
        }
        QStringList files = {f.audio("new/b.wav"), f.audio("new/a.wav")};
        int added = 0;
        QObject::connect(&f.store, &LibraryStore::tracksChanged, [&] {
            // Right after the last file is in, the closing step starts; this removal comes next.
            if (c.extra == removalMeanwhile && ++added == 2)
                QMetaObject::invokeMethod(
                    &f.store, [&] { f.store.removeTracks({id("z")}); }, Qt::QueuedConnection);
        });
        f.store.importer().importFiles(files, std::nullopt, TrackType::music);
        f.waitIdle();

        const std::vector<Track> placed = f.store.tracks();
        const QHash<QString, Date> artists = f.store.pools().artistLastPlayed();
        const QHash<QString, Date> albums = f.store.pools().albumLastPlayed();
        EXPECT_EQ(placed.size(), c.extra == removal || c.extra == removalMeanwhile ? 4u : 5u);
        test::reloadTracks(f.store);
        EXPECT_EQ(f.store.tracks(), placed);
        EXPECT_EQ(f.store.pools().artistLastPlayed(), artists);
        EXPECT_EQ(f.store.pools().albumLastPlayed(), albums);
    }
}

TEST(LibraryImport, ImportsAndRescansLeaveEveryOtherWriteSyncedAndTheirRowsCommitted)
{
    // The slices of an import and a re-scan commit without waiting for the disk; the station's
    // other writes must still sync before they return and checkpoint as before.
    ImportFixture f;
    const auto setting = [&](const char* name) {
        const auto rows =
            f.db.query(QString("PRAGMA %1;").arg(name), {}, [](const DBRow& r) { return r.int64(0); });
        return rows.empty() ? -1 : rows.front();
    };
    const int64_t synchronous = setting("synchronous");
    const int64_t checkpoint = setting("wal_autocheckpoint");
    f.store.importer().importFiles({f.audio("a.wav"), f.audio("b.wav"), f.text("c.wav")}, std::nullopt,
                                   TrackType::music);
    f.waitIdle();
    f.store.importer().reanalyzeAll();
    f.waitIdle();
    EXPECT_EQ(setting("synchronous"), synchronous);
    EXPECT_EQ(setting("wal_autocheckpoint"), checkpoint);
    EXPECT_FALSE(f.db.inTransaction());

    // A log grown long (here by a write made with the checkpoints off) is copied into the
    // database file after the import's next slice, by the worker that syncs it.
    f.db.exec("PRAGMA wal_autocheckpoint = 0;");
    f.db.exec("CREATE TABLE filler(x)");
    f.db.exec("INSERT INTO filler VALUES(zeroblob(6000000))");
    f.db.exec(QString("PRAGMA wal_autocheckpoint = %1;").arg(checkpoint));
    const QString file = f.station.path("radio.sqlite");
    ASSERT_LT(QFileInfo(file).size(), 6'000'000);
    f.store.importer().importFiles({f.audio("d.wav")}, std::nullopt, TrackType::music);
    f.waitIdle();
    EXPECT_TRUE(QTest::qWaitFor([&] { return QFileInfo(file).size() > 6'000'000; }, 10000));

    Database other(f.station.path("radio.sqlite"));
    const auto rows =
        other.query("SELECT COUNT(*) FROM tracks", {}, [](const DBRow& r) { return r.int64(0); });
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows.front(), 3);
}

TEST(LibraryImport, TheLogIsCopiedIntoTheDatabaseOnlyWhenItHoldsManyFrames)
{
    // A log that grew long once keeps its file size when it starts over. Copying it after every
    // slice from then on would make each next commit start the log again and sync its header on
    // the main thread; the copy goes by the frames the log holds, not by the file's size.
    ImportFixture f;
    f.db.exec("PRAGMA wal_autocheckpoint = 0;");
    f.db.exec("CREATE TABLE filler(x)");
    f.db.exec("INSERT INTO filler VALUES(zeroblob(6000000))");
    f.db.exec("PRAGMA wal_autocheckpoint = 1000;");
    const QByteArray file = QFile::encodeName(f.station.path("radio.sqlite"));
    f.store.importer().importFiles({f.audio("a.wav")}, std::nullopt, TrackType::music);
    f.waitIdle();
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return QFileInfo(QFile::decodeName(file)).size() > 6'000'000; }, 10000));
    // Real time on purpose, here and after each import: a copy into the database file that came
    // late would show only as a later change time.
    QTest::qWait(300);
    const auto modified = [&] {
        struct stat st {};
        ::stat(file.constData(), &st);
        return std::pair(st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
    };
    const auto copied = modified();

    for (const char* name : {"b.wav", "c.wav"}) {
        f.store.importer().importFiles({f.audio(name)}, std::nullopt, TrackType::music);
        f.waitIdle();
        QTest::qWait(300);
    }
    EXPECT_GT(QFileInfo(QFile::decodeName(file + "-wal")).size(), 4'000'000) << "the log file kept its size";
    EXPECT_EQ(modified(), copied) << "short logs stay in the log";
    EXPECT_EQ(f.store.tracks().size(), 3u);
}

TEST(LibraryImport, ProgressIsPublishedAtMostEveryFifthOfASecond)
{
    SimulatedClock clock(1'000'000);
    ImportFixture f;
    std::vector<ImportFile> files;
    f.db.transaction([&] {
        for (int i = 0; i < 1000; ++i) {
            const QString path = QString("/known/%1.mp3").arg(i);
            f.db.exec("INSERT INTO tracks(path, title) VALUES(?, ?)", {path, QString::number(i)});
            files.push_back({path, {}});
        }
        return true;
    });
    test::reloadTracks(f.store);
    QStringList seen;
    QObject::connect(&f.store.importer(), &LibraryImporter::importStatusChanged,
                     [&] { seen << f.store.importer().importStatus(); });

    // The clock stands still: only the first file (the last progress lies in the distant
    // past) and the end publish.
    f.store.importer().runImport(files, std::nullopt, false, TrackType::voice);
    f.waitIdle();
    EXPECT_EQ(seen, (QStringList{"Importing 0 / 1000\u2026", "Importing 1 / 1000\u2026", ""}));
    EXPECT_TRUE(f.store.importer().rejectedFiles().isEmpty()) << "known files are not measured";
    for (const Track& t : f.store.tracks())
        ASSERT_EQ(t.type, TrackType::voice);
}

TEST(LibraryImport, AFileWithAnAbsurdSampleRateIsRejected)
{
    ImportFixture f;
    const QString absurd = f.station.path("one-hertz.wav");
    ASSERT_TRUE(writeWav(absurd, {Samples(20000, 0.25f)}, 1));
    const QString fine = f.audio("fine.wav");
    f.store.importer().importFiles({absurd, fine}, std::nullopt, TrackType::music);
    f.waitIdle();
    EXPECT_FALSE(f.byName("one-hertz.wav"));
    EXPECT_TRUE(f.byName("fine.wav"));
    EXPECT_TRUE(f.store.importer().rejectedFiles().contains(absurd));
}

TEST(LibraryImport, RescanRewritesTimesAndKeepsWhatCannotBeRead)
{
    ImportFixture f;
    const QString kept = f.audio("kept.wav");
    const QString gone = f.audio("gone.wav");
    f.store.importer().importFiles({kept, gone}, std::nullopt, TrackType::music);
    f.waitIdle();
    const Track goneBefore = *f.byName("gone.wav");

    QSignalSpy status(&f.store.importer(), &LibraryImporter::importStatusChanged);
    UserDefaults::standard().setValue("silenceThresholdDB", 0.0);
    QFile::remove(gone);
    f.db.exec("UPDATE tracks SET title='Edited'");
    f.store.importer().reanalyzeAll();
    EXPECT_EQ(f.store.importer().importStatus(), "Re-scanning silence 0 / 2\u2026");
    f.store.importer().reanalyzeAll(); // a second press while the pass runs starts nothing
    f.waitIdle();
    EXPECT_EQ(status.count(), 3) << "one pass: its start, one step and its end";

    const Track keptAfter = *f.byName("kept.wav");
    EXPECT_EQ(keptAfter.cueIn, 0) << "nothing is above 0 dB: the whole file plays";
    EXPECT_EQ(keptAfter.cueOut, keptAfter.duration);
    EXPECT_EQ(keptAfter.title, "Edited") << "tags are not read again";
    Track goneAfter = *f.byName("gone.wav");
    goneAfter.title = goneBefore.title;
    EXPECT_EQ(goneAfter, goneBefore);

    ImportFixture empty;
    empty.store.deleteEntireLibrary();
    QSignalSpy none(&empty.store.importer(), &LibraryImporter::importStatusChanged);
    empty.store.importer().reanalyzeAll();
    EXPECT_EQ(none.count(), 0);
}

// A finished take is filed without its decode holding the main thread: the call returns at once
// and the track arrives by signal with its measured cue points; a take the analysis cannot
// read is filed whole, and a second call for a take still being filed starts nothing.
TEST(LibraryImport, ATakeIsMeasuredOffTheMainThreadAndArrivesBySignal)
{
    ImportFixture f;
    QSignalSpy filed(&f.store.importer(), &LibraryImporter::takeFiled);
    const QString take = f.audio("Takes/take.wav", 3);
    ASSERT_TRUE(f.store.importer().fileTake(take, "Morning ID", "Station IDs", TrackType::jingle));
    EXPECT_FALSE(f.store.importer().fileTake(take, "Morning ID", "Station IDs", TrackType::jingle))
        << "the same take is filed once";
    EXPECT_EQ(filed.count(), 0);
    EXPECT_TRUE(f.store.tracks().empty()) << "nothing is decoded before the call returns";
    ASSERT_TRUE(filed.wait(10'000));
    const auto track = filed.takeFirst().at(1).value<std::optional<Track>>();
    ASSERT_TRUE(track);
    EXPECT_EQ(track->title, "Morning ID");
    EXPECT_EQ(track->type, TrackType::jingle);
    EXPECT_EQ(f.store.path(track->categoryID), "Station IDs");
    EXPECT_NEAR(track->duration, 5, 0.1);
    EXPECT_NEAR(track->cueIn, 1, 0.1);
    EXPECT_NEAR(track->cueOut, 4, 0.1);
    EXPECT_EQ(f.store.tracks().size(), 1u);

    const QString unreadable = f.text("Takes/broken.wav");
    ASSERT_TRUE(f.store.importer().fileTake(unreadable, "Broken", "Station IDs", TrackType::jingle));
    ASSERT_TRUE(filed.wait(10'000));
    const auto whole = filed.takeFirst().at(1).value<std::optional<Track>>();
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->categoryID, track->categoryID);
    EXPECT_EQ(whole->cueOut, -1) << "the whole file";
    EXPECT_EQ(f.store.tracks().size(), 2u);
}
