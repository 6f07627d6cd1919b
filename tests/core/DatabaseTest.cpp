/*
 * Exercises the SQLite wrapper on real files: creating and migrating the schema, running
 * statements and transactions, and reporting trouble. Tests that care about what reached the disk
 * close the Database by ending its scope, then open the same path again or read its bytes.
 * Ordinary statement errors are expected on stdout as two lines, whereas a file that can't be
 * opened, is damaged or has no room is expected on stderr as one sentence that also stays in
 * problem(). The capture helpers keep the two streams apart so that both the presence of one
 * message and the absence of the other can be checked.
 */
#include "core/Database.h"
#include "support/TempStation.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

using namespace quorvane;

namespace {

// Gives a sorted "type name" list, so two schemas can be compared as plain lists. Names beginning
// with sqlite_ are left out because SQLite makes those itself, such as sqlite_sequence for
// AUTOINCREMENT tables.
QStringList schemaObjects(Database& db)
{
    const auto rows =
        db.query("SELECT type || ' ' || name FROM sqlite_master WHERE name NOT LIKE 'sqlite_%' ORDER BY 1",
                 {}, [](const DBRow& r) { return r.text(0); });
    return QStringList(rows.begin(), rows.end());
}

QStringList columns(Database& db, const QString& table)
{
    const auto rows =
        db.query("PRAGMA table_info(" + table + ")", {}, [](const DBRow& r) { return r.text(1); });
    return QStringList(rows.begin(), rows.end());
}

// GoogleTest allows one capture per stream at a time, so f must not capture stdout itself.
// Capturing stderr around or inside it is fine.
std::string captureStdout(const std::function<void()>& f)
{
    testing::internal::CaptureStdout();
    f();
    return testing::internal::GetCapturedStdout();
}

} // namespace

TEST(Database, NewFileHasTheWholeSchemaAndReopeningChangesNothing)
{
    test::TempStation station;
    const QString path = station.path("nested/folder/radio.sqlite");
    QStringList first;
    {
        Database db(path);
        first = schemaObjects(db);
        EXPECT_EQ(first, (QStringList{"index idx_tracks_category", "table carts", "table categories",
                                      "table clock_slots", "table clocks", "table meta", "table schedule",
                                      "table timed_events", "table tracks", "table watched_folders"}));
        // These checks pin the column order and count. A column added to the schema later has to
        // be reflected here, and in the reopening check below.
        EXPECT_EQ(columns(db, "clock_slots").last(), "stay");
        EXPECT_EQ(columns(db, "timed_events").last(), "stay");
        EXPECT_EQ(columns(db, "tracks").size(), 13);
        const auto mode = db.query("PRAGMA journal_mode", {}, [](const DBRow& r) { return r.text(0); });
        EXPECT_EQ(mode, std::vector<QString>{"wal"});
    }
    // The first connection is closed by now, so this constructor meets a finished file. The same
    // objects and still 14 slot columns show that the schema and migration steps can run again
    // without adding anything twice.
    Database again(path);
    EXPECT_EQ(schemaObjects(again), first);
    EXPECT_EQ(columns(again, "clock_slots").size(), 14);
}

TEST(Database, OldLayoutGainsTheMigratedColumnsWithTheirDefaults)
{
    test::TempStation station;
    const QString path = station.path("radio.sqlite");
    {
        // The old file is made with plain SQLite, since opening it through Database would already
        // give it the current schema.
        sqlite3* raw = nullptr;
        ASSERT_EQ(sqlite3_open(path.toUtf8().constData(), &raw), SQLITE_OK);
        // This tracks table has no album or type, and clock_slots ends at category_id. One row
        // goes into each table before the migration, so the test sees what existing rows receive,
        // not just what new ones get.
        const char* old =
            "CREATE TABLE tracks(id INTEGER PRIMARY KEY AUTOINCREMENT, path TEXT NOT NULL UNIQUE,"
            " title TEXT NOT NULL, artist TEXT NOT NULL DEFAULT '', duration REAL NOT NULL DEFAULT 0,"
            " cue_in REAL NOT NULL DEFAULT 0, cue_out REAL NOT NULL DEFAULT -1, category_id INTEGER,"
            " last_played REAL NOT NULL DEFAULT 0, play_count INTEGER NOT NULL DEFAULT 0,"
            " added_at REAL NOT NULL DEFAULT 0);"
            "CREATE TABLE clock_slots(id INTEGER PRIMARY KEY AUTOINCREMENT, clock_id INTEGER NOT NULL,"
            " position INTEGER NOT NULL, category_id INTEGER);"
            "INSERT INTO tracks(path, title) VALUES('/a.mp3', 'A');"
            "INSERT INTO clock_slots(clock_id, position) VALUES(1, 0);";
        ASSERT_EQ(sqlite3_exec(raw, old, nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(raw);
    }
    Database db(path);
    const auto track = db.query("SELECT album, type FROM tracks", {},
                                [](const DBRow& r) { return r.text(0) + "|" + r.text(1); });
    EXPECT_EQ(track, std::vector<QString>{"|music"});
    // IS NULL turns the optional columns into 1 or 0, which tells a missing value from a stored
    // zero or empty text. The expected line reads: an item with no type and no hard start, 3600
    // for until_seconds, a crossfade, no overlap, no track, and stop for stay.
    const auto slot =
        db.query("SELECT kind, type IS NULL, hard_start IS NULL, until_seconds, fit_before_hard, transition,"
                 " overlap_seconds IS NULL, track_id IS NULL, stay FROM clock_slots",
                 {}, [](const DBRow& r) {
                     QStringList parts;
                     // The 9 has to match the number of expressions in the SELECT above.
                     for (int i = 0; i < 9; ++i)
                         parts << r.text(i);
                     return parts.join(",");
                 });
    EXPECT_EQ(slot, std::vector<QString>{"item,1,1,3600,0,crossfade,1,1,stop"});
}

TEST(Database, ErrorsPrintTwoLinesAndReturnFalseOrNothing)
{
    test::TempStation station;
    Database db(station.path("radio.sqlite"));
    bool ok = true;
    EXPECT_EQ(captureStdout([&] { ok = db.exec("INSERT INTO nowhere VALUES(1)"); }),
              "SQLite error: no such table: nowhere\n  in: INSERT INTO nowhere VALUES(1)\n");
    EXPECT_FALSE(ok);
    // Starts with one element, so the emptiness check below proves that the failed query's result
    // replaced it.
    std::vector<int64_t> rows{1};
    EXPECT_EQ(captureStdout([&] {
                  rows = db.query("SELECT x FROM nowhere", {}, [](const DBRow& r) { return r.int64(0); });
              }),
              "SQLite error: no such table: nowhere\n  in: SELECT x FROM nowhere\n");
    EXPECT_TRUE(rows.empty());
    EXPECT_EQ(captureStdout([&] { ok = db.exec("INSERT INTO tracks(path) VALUES('/x')"); }),
              "SQLite error: NOT NULL constraint failed: tracks.title\n  in: INSERT INTO tracks(path) "
              "VALUES('/x')\n");
}

TEST(Database, ExecRunsOnlyTheFirstStatementAndBindsText)
{
    test::TempStation station;
    Database db(station.path("radio.sqlite"));
    EXPECT_TRUE(db.exec("PRAGMA journal_mode = WAL;"));
    // The second INSERT after the semicolon is dropped without an error: exec returns true, yet
    // key b is missing from the rows read below.
    EXPECT_TRUE(db.exec("INSERT INTO meta VALUES('a', '1'); INSERT INTO meta VALUES('b', '2');"));
    // The text is put together from pieces because a literal with a zero character in it would
    // already end there when turned into a QString. What comes back is x, without the tail.
    EXPECT_TRUE(db.exec("INSERT INTO meta VALUES(?, ?)", {QString("c"), QString("x") + QChar(0) + "tail"}));
    const auto rows = db.query("SELECT key || '=' || value FROM meta ORDER BY key", {},
                               [](const DBRow& r) { return r.text(0); });
    EXPECT_EQ(rows, (std::vector<QString>{"a=1", "c=x"}));
}

TEST(Database, ForeignKeysCascadeAndClear)
{
    test::TempStation station;
    Database db(station.path("radio.sqlite"));
    // Parents go in before the rows that refer to them, as foreign keys are enforced. The fixed
    // ids let the later statements name these rows: Rock (2) sits under Music (1), the slot uses
    // category 2 and the event uses category 1.
    ASSERT_TRUE(db.exec("INSERT INTO categories(id, name) VALUES(1, 'Music')"));
    ASSERT_TRUE(db.exec("INSERT INTO categories(id, name, parent_id) VALUES(2, 'Rock', 1)"));
    ASSERT_TRUE(db.exec("INSERT INTO tracks(id, path, title, category_id) VALUES(7, '/t', 'T', 2)"));
    ASSERT_TRUE(db.exec("INSERT INTO clocks(id, name) VALUES(3, 'C')"));
    ASSERT_TRUE(
        db.exec("INSERT INTO clock_slots(clock_id, position, category_id, track_id) VALUES(3, 0, 2, 7)"));
    ASSERT_TRUE(db.exec("INSERT INTO schedule VALUES(0, 5, 3)"));
    ASSERT_TRUE(db.exec("INSERT INTO timed_events(track_id, category_id) VALUES(7, 1)"));

    // at(0) throws if the query failed and gave no rows, so a broken count can't pass for zero.
    auto count = [&](const QString& sql) {
        return db.query(sql, {}, [](const DBRow& r) { return r.int64(0); }).at(0);
    };
    // Deleting a track keeps the slot and the event that named it and sets their track_id to NULL.
    ASSERT_TRUE(db.exec("DELETE FROM tracks WHERE id = 7"));
    EXPECT_EQ(count("SELECT COUNT(*) FROM clock_slots WHERE track_id IS NULL"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM timed_events WHERE track_id IS NULL"), 1);
    // Deleting Music takes its child Rock along, hence no categories remain. The event pointed at
    // the deleted row itself and the slot at the child, so the clearing is checked both directly
    // and through the cascade.
    ASSERT_TRUE(db.exec("DELETE FROM categories WHERE id = 1"));
    EXPECT_EQ(count("SELECT COUNT(*) FROM categories"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM clock_slots WHERE category_id IS NULL"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM timed_events WHERE category_id IS NULL"), 1);
    // A clock owns its slots and its place in the schedule, so here the rows are deleted and not
    // merely cleared.
    ASSERT_TRUE(db.exec("DELETE FROM clocks WHERE id = 3"));
    EXPECT_EQ(count("SELECT COUNT(*) FROM clock_slots"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM schedule"), 0);
}

TEST(Database, FailedTransactionRollsBackAndLaterWritesStand)
{
    test::TempStation station;
    const QString path = station.path("radio.sqlite");
    {
        Database db(path);
        testing::internal::CaptureStdout();
        // The body returns true although its second statement failed. The transaction has to
        // notice that failure itself, return false and undo the first insert.
        const bool ok = db.transaction([&] {
            db.exec("INSERT INTO meta VALUES('kept?', 'no')");
            db.exec("INSERT INTO nowhere VALUES(1)");
            return true;
        });
        testing::internal::GetCapturedStdout();
        EXPECT_FALSE(ok);
        // Autocommit is nonzero only outside a transaction. Were one still open, the writes that
        // follow would join it and be lost when the connection closes.
        EXPECT_TRUE(sqlite3_get_autocommit(db.handle()));
        EXPECT_TRUE(db.transaction([&] { return db.exec("INSERT INTO meta VALUES('later', 'yes')"); }));
        EXPECT_TRUE(db.exec("INSERT INTO meta VALUES('single', 'yes')"));
    }
    // A fresh connection sees what was really committed, not what the old one had pending.
    Database reopened(path);
    const auto keys =
        reopened.query("SELECT key FROM meta ORDER BY key", {}, [](const DBRow& r) { return r.text(0); });
    EXPECT_EQ(keys, (std::vector<QString>{"later", "single"}));
}

TEST(Database, AFailedCommitRollsBackSoLaterWritesAreKept)
{
    test::TempStation station;
    const QString path = station.path("radio.sqlite");
    {
        Database db(path);
        testing::internal::CaptureStdout();
        ASSERT_TRUE(db.exec("BEGIN;"));
        // Puts off the foreign key check until COMMIT, so the orphan insert succeeds and the
        // commit itself is what fails. The setting lasts for the current transaction, so it must
        // come after BEGIN.
        ASSERT_TRUE(db.exec("PRAGMA defer_foreign_keys = ON;"));
        ASSERT_TRUE(db.exec("INSERT INTO tracks(path, title, category_id) VALUES('/orphan', 'O', 99)"));
        EXPECT_FALSE(db.exec("COMMIT;"));
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(out, "SQLite error: FOREIGN KEY constraint failed\n  in: COMMIT;\n");
        // SQLite leaves the transaction open when a commit fails on a deferred foreign key.
        // Autocommit being back on shows that exec rolled it back, without which the next insert
        // would not be kept.
        EXPECT_TRUE(sqlite3_get_autocommit(db.handle()));
        EXPECT_TRUE(db.exec("INSERT INTO meta VALUES('after', 'kept')"));
    }
    Database reopened(path);
    auto count = [&](const QString& sql) {
        return reopened.query(sql, {}, [](const DBRow& r) { return r.int64(0); });
    };
    EXPECT_EQ(count("SELECT COUNT(*) FROM tracks"), std::vector<int64_t>{0});
    EXPECT_EQ(count("SELECT COUNT(*) FROM meta WHERE key = 'after'"), std::vector<int64_t>{1});
}

TEST(Database, AFileThatCantBeOpenedIsOnePlainSentenceAndNoMore)
{
    test::TempStation station;
    // A plain file where the data folder should be: nothing can be made inside it, root or not.
    const QString blocker = station.path("file");
    QFile f(blocker);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    const QString path = blocker + "/radio.sqlite";
    std::unique_ptr<Database> db;
    // Both streams are captured around the constructor, because the sentence belongs on stderr and
    // the SQLite lines that must not appear would go to stdout.
    testing::internal::CaptureStderr();
    const std::string printed = captureStdout([&] { db = std::make_unique<Database>(path); });
    const std::string told = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(db->isOpen());
    EXPECT_TRUE(db->isUnreadable());
    const QString sentence =
        "The station database can't be opened: " + path +
        " (its folder can't be made). The station starts empty, and nothing will be saved until it can be "
        "opened.";
    EXPECT_EQ(db->problem(), sentence);
    EXPECT_EQ(QString::fromStdString(told).count(sentence), 1) << told;
    EXPECT_EQ(printed, "") << "no SQLite line per statement of the schema";

    // Every later statement fails as quietly: the sentence stands for them all.
    testing::internal::CaptureStderr();
    EXPECT_EQ(captureStdout([&] {
                  // SELECT 1 needs no table, so its failure comes from the database not being open
                  // and not from a missing schema.
                  EXPECT_FALSE(db->exec("SELECT 1"));
                  EXPECT_FALSE(db->exec("INSERT INTO meta VALUES('a', 'b')"));
                  EXPECT_TRUE(db->query("SELECT 1", {}, [](const DBRow& r) { return r.int64(0); }).empty());
              }),
              "");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(db->problem(), sentence);
}

namespace {
std::string captureStderr(const std::function<void()>& f)
{
    testing::internal::CaptureStderr();
    f();
    return testing::internal::GetCapturedStderr();
}

// Gives an empty array if the file can't be opened. The damaged-page test then stops at its page
// check, as 0 / 4096 - 5 is not above 10.
QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
} // namespace

TEST(Database, ADamagedPageIsToldOnceAndNothingIsWrittenOrHalfRead)
{
    test::TempStation station;
    const QString path = station.path("radio.sqlite");
    {
        Database db(path);
        // One transaction spares a commit for each of the 2000 rows. The loop ends at the first
        // failed insert, and returning ok makes that failure undo the whole batch.
        ASSERT_TRUE(db.transaction([&] {
            bool ok = db.exec("CREATE TABLE filler(x TEXT)");
            for (int i = 0; i < 2000 && ok; ++i)
                ok = db.exec("INSERT INTO filler VALUES(?)", {QString(200, QChar('a' + i % 26))});
            return ok;
        }));
    }
    // A leaf page near the end of the table, so that a plain read would return the rows
    // before it and stop there.
    QByteArray bytes = fileBytes(path);
    // 4096 is SQLite's default page size. About 400 kB of text fills roughly 100 such pages, so
    // the index chosen below, fifth from the end, lies well inside the filler rows. A page of 0xff
    // bytes has no valid page type, which SQLite reports as corruption.
    const int pageSize = 4096;
    const qsizetype page = bytes.size() / pageSize - 5;
    ASSERT_GT(page, 10);
    bytes.replace(page * pageSize, pageSize, QByteArray(pageSize, '\xff'));
    {
        // The inner scope closes the file, so the damaged bytes are written out before Database
        // opens it.
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }

    std::unique_ptr<Database> db;
    const std::string told = captureStderr([&] { db = std::make_unique<Database>(path); });
    // No query has touched filler yet, so the damage must be found while opening.
    EXPECT_TRUE(db->isDamaged());
    EXPECT_TRUE(db->problem().startsWith("The station database is damaged: " + path + " ("))
        << db->problem().toStdString();
    EXPECT_TRUE(db->problem().endsWith("). Restore a copy or start a new station."));
    EXPECT_NE(told.find("database: The station database is damaged: "), std::string::npos) << told;

    std::vector<QString> rows;
    const std::string more = captureStderr([&] {
        EXPECT_FALSE(db->exec("INSERT INTO filler VALUES('new')"));
        EXPECT_FALSE(db->transaction([&] { return db->exec("DELETE FROM filler"); }));
        rows = db->query("SELECT x FROM filler", {}, [](const DBRow& r) { return r.text(0); });
    });
    EXPECT_TRUE(rows.empty()) << "a read that fails midway gives no rows, not " << rows.size();
    EXPECT_EQ(more, "") << "the damage was told once";
    // Closes the connection before the bytes are compared, so that a write made on closing would
    // be caught too.
    db.reset();
    EXPECT_EQ(fileBytes(path), bytes) << "nothing was written into the damaged file";
}

TEST(Database, AFullDiskIsOneSentenceUntilThereIsRoomAgain)
{
    test::TempStation station;
    const QString path = station.path("radio.sqlite");
    Database db(path);
    ASSERT_TRUE(db.exec("CREATE TABLE filler(x TEXT)"));
    // Stands in for a full disk: the file may grow by two more pages, after which SQLite reports
    // it as full. A row of 3000 characters takes most of a page, so nearly all of the 50 inserts
    // below fail.
    const int64_t pages = db.query("PRAGMA page_count", {}, [](const DBRow& r) { return r.int64(0); }).at(0);
    ASSERT_TRUE(db.exec(QString("PRAGMA max_page_count = %1").arg(pages + 2)));
    std::vector<QString> heard; // what a screen following the problem was told
    db.setProblemListener([&] { heard.push_back(db.problem()); });

    std::string out;
    const std::string told = captureStderr([&] {
        out = captureStdout([&] {
            for (int i = 0; i < 50; ++i)
                db.exec("INSERT INTO filler VALUES(?)", {QString(3000, 'x')});
        });
    });
    const QString sentence =
        QFileInfo(path).absolutePath() +
        " can't be written: the disk is full; nothing will be saved until there is room.";
    EXPECT_EQ(db.problem(), sentence);
    EXPECT_EQ(out, "") << "no pair of SQLite lines per failed write";
    EXPECT_EQ(QString::fromStdString(told).count(sentence), 1) << told;

    // Raising the limit plays the part of freed space. Once an insert has gone through, the
    // problem must be empty again, and the listener must have heard that change as well.
    ASSERT_TRUE(db.exec(QString("PRAGMA max_page_count = %1").arg(pages + 100)));
    EXPECT_TRUE(db.exec("INSERT INTO filler VALUES('fits')"));
    EXPECT_EQ(db.problem(), "") << "room again";
    EXPECT_EQ(heard, (std::vector<QString>{sentence, ""})) << "once when it came, once when it went";
}
