/*
 * Wraps one SQLite connection and turns its failures into a sentence for the user. Opening runs in
 * a fixed order: connect, check for damage, create missing tables, add missing columns. Statements
 * go through prepare, bind, step and finalize, and failures end in logError, which counts them and
 * sorts storage trouble from faulty SQL. That count lets transaction notice a failed statement its
 * body ignored. Once m_damaged is set, exec refuses statements that write, while reading goes on.
 */
#include "core/Database.h"

#include "core/StatusLine.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <sqlite3.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace quorvane {

namespace {

// Run at each start on an undamaged database. IF NOT EXISTS leaves an existing table exactly as it
// is, so a column added here reaches older databases only if kMigrations names it too. The reverse
// works for new ones: "stay" is declared only there and is added right after the tables are made.
const char* const kSchema = R"SQL(
CREATE TABLE IF NOT EXISTS categories(
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    name TEXT NOT NULL,
    parent_id INTEGER REFERENCES categories(id) ON DELETE CASCADE
);
CREATE TABLE IF NOT EXISTS tracks(
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    path TEXT NOT NULL UNIQUE,
    title TEXT NOT NULL,
    artist TEXT NOT NULL DEFAULT '',
    album TEXT NOT NULL DEFAULT '',
    duration REAL NOT NULL DEFAULT 0,
    cue_in REAL NOT NULL DEFAULT 0,
    cue_out REAL NOT NULL DEFAULT -1,
    category_id INTEGER REFERENCES categories(id) ON DELETE SET NULL,
    last_played REAL NOT NULL DEFAULT 0,
    play_count INTEGER NOT NULL DEFAULT 0,
    added_at REAL NOT NULL DEFAULT 0,
    type TEXT NOT NULL DEFAULT 'music'
);
CREATE INDEX IF NOT EXISTS idx_tracks_category ON tracks(category_id);
CREATE TABLE IF NOT EXISTS clocks(
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    name TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS clock_slots(
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    clock_id INTEGER NOT NULL REFERENCES clocks(id) ON DELETE CASCADE,
    position INTEGER NOT NULL,
    category_id INTEGER REFERENCES categories(id) ON DELETE SET NULL,
    subcategory_id INTEGER REFERENCES categories(id) ON DELETE SET NULL,
    kind TEXT NOT NULL DEFAULT 'item',
    type TEXT,
    hard_start INTEGER,
    until_seconds INTEGER NOT NULL DEFAULT 3600,
    fit_before_hard INTEGER NOT NULL DEFAULT 0,
    transition TEXT NOT NULL DEFAULT 'crossfade',
    overlap_seconds INTEGER,
    track_id INTEGER REFERENCES tracks(id) ON DELETE SET NULL
);
CREATE TABLE IF NOT EXISTS schedule(
    day INTEGER NOT NULL,
    hour INTEGER NOT NULL,
    clock_id INTEGER NOT NULL REFERENCES clocks(id) ON DELETE CASCADE,
    PRIMARY KEY(day, hour)
);
CREATE TABLE IF NOT EXISTS carts(
    slot INTEGER PRIMARY KEY,
    name TEXT NOT NULL,
    path TEXT NOT NULL,
    color INTEGER NOT NULL DEFAULT 0
);
CREATE TABLE IF NOT EXISTS timed_events(
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    name TEXT NOT NULL DEFAULT '',
    track_id INTEGER REFERENCES tracks(id) ON DELETE SET NULL,
    category_id INTEGER REFERENCES categories(id) ON DELETE SET NULL,
    repeat_mode TEXT NOT NULL DEFAULT 'weekly',
    weekday INTEGER NOT NULL DEFAULT 0,
    on_date REAL,
    seconds_of_day INTEGER NOT NULL DEFAULT 0,
    enabled INTEGER NOT NULL DEFAULT 1,
    interrupt INTEGER NOT NULL DEFAULT 1,
    times_per_hour INTEGER NOT NULL DEFAULT 1,
    transition TEXT NOT NULL DEFAULT 'crossfade',
    overlap_seconds INTEGER,
    seconds_past_hour INTEGER NOT NULL DEFAULT 0
);
CREATE TABLE IF NOT EXISTS watched_folders(
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    path TEXT NOT NULL UNIQUE,
    category_id INTEGER REFERENCES categories(id) ON DELETE SET NULL,
    mirror INTEGER NOT NULL DEFAULT 1,
    type TEXT NOT NULL DEFAULT 'music',
    last_scan REAL NOT NULL DEFAULT 0
);
CREATE TABLE IF NOT EXISTS meta(key TEXT PRIMARY KEY, value TEXT);
)SQL";

// The three texts are joined into an ALTER TABLE statement. SQLite adds a NOT NULL column only
// with a default that isn't null, which existing rows then take on.
struct Migration {
    const char* table;
    const char* column;
    const char* declaration;
};

// Additive only: the presence of each column is the whole state of the migrations.
const Migration kMigrations[] = {
    {"tracks", "type", "TEXT NOT NULL DEFAULT 'music'"},
    {"clock_slots", "kind", "TEXT NOT NULL DEFAULT 'item'"},
    {"clock_slots", "type", "TEXT"},
    {"clock_slots", "hard_start", "INTEGER"},
    {"clock_slots", "until_seconds", "INTEGER NOT NULL DEFAULT 3600"},
    {"clock_slots", "fit_before_hard", "INTEGER NOT NULL DEFAULT 0"},
    {"clock_slots", "transition", "TEXT NOT NULL DEFAULT 'crossfade'"},
    {"clock_slots", "overlap_seconds", "INTEGER"},
    {"clock_slots", "track_id", "INTEGER"},
    {"tracks", "album", "TEXT NOT NULL DEFAULT ''"},
    {"timed_events", "times_per_hour", "INTEGER NOT NULL DEFAULT 1"},
    {"timed_events", "transition", "TEXT NOT NULL DEFAULT 'crossfade'"},
    {"timed_events", "overlap_seconds", "INTEGER"},
    {"timed_events", "seconds_past_hour", "INTEGER NOT NULL DEFAULT 0"},
    {"clock_slots", "stay", "TEXT NOT NULL DEFAULT 'stop'"},
    {"timed_events", "stay", "TEXT NOT NULL DEFAULT 'stop'"},
};

bool endsTransaction(const QString& sql)
{
    // Cuts at the first space or semicolon, so "COMMIT;" and "end transaction" are both
    // recognised.
    const QString verb = sql.trimmed().section(QRegularExpression("[\\s;]"), 0, 0).toUpper();
    return verb == QLatin1String("COMMIT") || verb == QLatin1String("END");
}

} // namespace

QString DBRow::text(int column) const
{
    const unsigned char* t = sqlite3_column_text(m_statement, column);
    // NULL reads as an empty string here; a caller that must tell the two apart asks isNull, and
    // does so first.
    return t ? QString::fromUtf8(reinterpret_cast<const char*>(t)) : QString("");
}

int64_t DBRow::int64(int column) const
{
    return sqlite3_column_int64(m_statement, column);
}

double DBRow::real(int column) const
{
    return sqlite3_column_double(m_statement, column);
}

bool DBRow::isNull(int column) const
{
    return sqlite3_column_type(m_statement, column) == SQLITE_NULL;
}

std::optional<int64_t> DBRow::optionalInt64(int column) const
{
    // The type is asked before the value is read, since SQLite no longer defines it once a read
    // has converted the column.
    if (isNull(column))
        return std::nullopt;
    return int64(column);
}

std::optional<double> DBRow::optionalReal(int column) const
{
    if (isNull(column))
        return std::nullopt;
    return real(column);
}

Database::Database(const QString& filePath) : m_path(filePath)
{
    const QString folder = QFileInfo(filePath).absolutePath();
    // SQLite creates a missing file but not a missing folder.
    QDir().mkpath(folder);
    const QByteArray path = filePath.toUtf8();
    if (sqlite3_open(path.constData(), &m_handle) != SQLITE_OK) {
        const QFileInfo folderInfo(folder);
        const QString why = !folderInfo.isDir()        ? QStringLiteral("its folder can't be made")
                            : !folderInfo.isWritable() ? QStringLiteral("its folder can't be written")
                                                       : QString::fromUtf8(sqlite3_errmsg(m_handle));
        // sqlite3_open may hand back a connection even when it fails; it is of no use.
        sqlite3_close(m_handle);
        m_handle = nullptr;
        setProblem(QString("The station database can't be opened: %1 (%2). The station starts empty, and "
                           "nothing will be saved until it can be opened.")
                       .arg(m_path, why));
    }
    // Foreign keys are a setting of the connection, not of the file. Without this the ON DELETE
    // clauses of the schema would do nothing.
    exec("PRAGMA foreign_keys = ON;");
    checkIntegrity();
    // The connection stays open, so what is still readable can be read, but the steps below would
    // write to the damaged file.
    if (m_damaged)
        return;
    exec("PRAGMA journal_mode = WAL;");
    // Calls SQLite directly because the schema holds many statements, and prepare compiles only
    // the first of a text.
    if (!m_handle || sqlite3_exec(m_handle, kSchema, nullptr, nullptr, nullptr) != SQLITE_OK)
        logError("schema");
    migrate();
}

void Database::checkIntegrity()
{
    if (!m_handle)
        return;
    // A quick check reads every page once without comparing indexes to tables: fast enough
    // for each start, and it finds the damage that would otherwise load half a library.
    QString finding;
    sqlite3_stmt* statement = nullptr;
    // The argument 1 stops the check at its first finding, which is enough for one sentence. A
    // sound file gives a single row, "ok".
    int rc = sqlite3_prepare_v2(m_handle, "PRAGMA quick_check(1);", -1, &statement, nullptr);
    if (rc == SQLITE_OK) {
        rc = sqlite3_step(statement);
        if (rc == SQLITE_ROW) {
            finding = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
            if (finding == QLatin1String("ok"))
                finding.clear();
        }
    }
    // A row, a normal end and a successful prepare all count as no error; what remains is the code
    // of the step or prepare that failed. A file that isn't a database fails this way and gives no
    // row.
    const int code = rc == SQLITE_ROW || rc == SQLITE_DONE || rc == SQLITE_OK ? SQLITE_OK : rc;
    if (finding.isEmpty() && code != SQLITE_OK)
        finding = QString::fromUtf8(sqlite3_errmsg(m_handle));
    // Comes after the texts are copied: the column text belongs to the statement, and the error
    // message to the latest call.
    sqlite3_finalize(statement);
    if (finding.isEmpty() && code == SQLITE_OK)
        return;
    if (code != SQLITE_OK && code != SQLITE_CORRUPT && code != SQLITE_NOTADB) {
        // Not damage (a locked or unreadable file): the statements that follow say what it is.
        return;
    }
    m_damaged = true;
    setProblem(QString("The station database is damaged: %1 (%2). Restore a copy or start a new station.")
                   .arg(m_path, finding));
}

Database::~Database()
{
    if (m_handle)
        sqlite3_close(m_handle);
}

sqlite3_stmt* Database::prepare(const QString& sql)
{
    sqlite3_stmt* statement = nullptr;
    const QByteArray text = sql.toUtf8();
    // An empty text or a lone comment compiles without error but yields no statement; it is
    // treated as a failure, so a result that isn't null can be stepped. The caller must finalize
    // it.
    if (!m_handle || sqlite3_prepare_v2(m_handle, text.constData(), -1, &statement, nullptr) != SQLITE_OK ||
        !statement) {
        logError(sql);
        sqlite3_finalize(statement);
        return nullptr;
    }
    return statement;
}

void Database::bind(sqlite3_stmt* statement, const DBParams& params)
{
    // SQLite numbers parameters from 1, so the first value in params belongs to the first question
    // mark.
    int index = 1;
    for (const DBValue& p : params) {
        if (const auto* i = std::get_if<int64_t>(&p)) {
            sqlite3_bind_int64(statement, index, *i);
        } else if (const auto* d = std::get_if<double>(&p)) {
            sqlite3_bind_double(statement, index, *d);
        } else if (const auto* t = std::get_if<QString>(&p)) {
            // Length -1: text is bound up to its first zero character, as SQLite reads C text.
            const QByteArray utf8 = t->toUtf8();
            // SQLITE_TRANSIENT makes SQLite copy the text now, as the byte array is gone before
            // the statement is stepped.
            sqlite3_bind_text(statement, index, utf8.constData(), -1, SQLITE_TRANSIENT);
        } else {
            sqlite3_bind_null(statement, index);
        }
        ++index;
    }
}

bool Database::step(sqlite3_stmt* statement, bool* hasRow)
{
    const int rc = sqlite3_step(statement);
    *hasRow = rc == SQLITE_ROW;
    return rc == SQLITE_ROW || rc == SQLITE_DONE;
}

void Database::finalize(sqlite3_stmt* statement)
{
    sqlite3_finalize(statement);
}

bool Database::exec(const QString& sql, const DBParams& params)
{
    sqlite3_stmt* statement = prepare(sql);
    if (!statement)
        return false;
    // SQLite counts BEGIN, COMMIT and ROLLBACK as read-only. A transaction on a damaged database
    // therefore starts, has its writes refused and counted, and is rolled back.
    if (m_damaged && !sqlite3_stmt_readonly(statement)) {
        // Told once already; writing would only make the damage harder to repair.
        ++m_failures;
        finalize(statement);
        return false;
    }
    bind(statement, params);
    bool hasRow = false;
    // Stepped once: a statement that returns rows counts as successful and its rows are dropped.
    if (step(statement, &hasRow)) {
        // Needs a statement that really writes, since a read that succeeds says nothing about the
        // disk or the folder.
        if (!m_damaged && !m_problem.isEmpty() && !sqlite3_stmt_readonly(statement))
            setProblem(QString()); // there is room again, or the folder is writable again
        finalize(statement);
        return true;
    }
    logError(sql); // before finalizing, so the message is the step's own
    finalize(statement);
    // A COMMIT that fails (a deferred constraint, a full disk) leaves the transaction open,
    // and every later write of the run would silently join it and be lost at exit.
    if (!sqlite3_get_autocommit(m_handle) && endsTransaction(sql))
        exec("ROLLBACK;");
    return false;
}

bool Database::transaction(const std::function<bool()>& body)
{
    // SQLite has no nested BEGIN. Calling this inside another transaction returns false without
    // running the body, and the failure it counts makes the outer one roll back as well.
    if (!exec("BEGIN;"))
        return false;
    const uint64_t failuresBefore = m_failures;
    // The body runs before the count is compared. If the count was 3 and the body returns true
    // despite one failed insert, it is now 4, and nothing is committed.
    bool ok = body() && m_failures == failuresBefore;
    if (ok)
        ok = exec("COMMIT;");
    // Asks whether a transaction is still open, because exec may have rolled back a failed COMMIT
    // already, and SQLite does so itself after some errors, such as a full disk.
    if (!ok && m_handle && !sqlite3_get_autocommit(m_handle))
        exec("ROLLBACK;");
    return ok;
}

bool Database::inTransaction() const
{
    // SQLite turns autocommit off at BEGIN and on again when the transaction ends.
    return m_handle && !sqlite3_get_autocommit(m_handle);
}

int64_t Database::lastInsertRowId() const
{
    return m_handle ? sqlite3_last_insert_rowid(m_handle) : 0;
}

int Database::changes() const
{
    // Counts the rows of the latest INSERT, UPDATE or DELETE itself; rows removed or changed
    // through foreign keys are not included.
    return m_handle ? sqlite3_changes(m_handle) : 0;
}

void Database::logError(const QString& sql)
{
    // Counted before anything can return, since transaction depends on it even when nothing is
    // reported.
    ++m_failures;
    // Without a connection every statement fails: the sentence said on opening covers them.
    if (!m_handle)
        return;
    // Must be read before another call on this connection replaces it.
    const int code = sqlite3_extended_errcode(m_handle);
    const QString sentence = storageProblem(code);
    if (!sentence.isEmpty()) {
        // Damage found by a later read is damage all the same: from now on nothing is
        // written, and the first sentence about it stands.
        if (!m_damaged)
            setProblem(sentence);
        // Set after the sentence, or the test above would suppress the first report of damage. The
        // low byte is the basic code: 779, damage in an index, gives 11, SQLITE_CORRUPT.
        m_damaged = m_damaged || (code & 0xff) == SQLITE_CORRUPT || (code & 0xff) == SQLITE_NOTADB;
        return;
    }
    const char* message = sqlite3_errmsg(m_handle);
    const QByteArray text = sql.toUtf8();
    std::printf("SQLite error: %s\n  in: %s\n", message && *message ? message : "?", text.constData());
    std::fflush(stdout);
}

// Gives the sentence for trouble with the file or its disk, and an empty one for other errors,
// which logError then prints with their SQL.
QString Database::storageProblem(int code) const
{
    const QString folder = QFileInfo(m_path).absolutePath();
    switch (code & 0xff) {
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        return QString("The station database is damaged: %1 (%2). Restore a copy or start a new station.")
            .arg(m_path, QString::fromUtf8(sqlite3_errstr(code)));
    case SQLITE_FULL:
        return QString("%1 can't be written: the disk is full; nothing will be saved until there is room.")
            .arg(folder);
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_CANTOPEN:
        return QString("%1 can't be written: the folder is read-only; nothing will be saved until it can be "
                       "written.")
            .arg(folder);
    case SQLITE_IOERR:
        // An I/O error is vague, so the system's own error number decides. The calls back into
        // this method pass a basic code with its own case, so they go one level deep.
        if (sqlite3_system_errno(m_handle) == ENOSPC)
            return storageProblem(SQLITE_FULL);
        if (sqlite3_system_errno(m_handle) == EROFS || sqlite3_system_errno(m_handle) == EACCES)
            return storageProblem(SQLITE_READONLY);
        return QString("%1 can't be written: %2; nothing will be saved until it can be.")
            .arg(folder, QString::fromUtf8(std::strerror(sqlite3_system_errno(m_handle))));
    default:
        return {};
    }
}

void Database::setProblem(const QString& sentence)
{
    // A full disk fails each write with the same sentence; this reports it once, not once per
    // statement.
    if (sentence == m_problem)
        return;
    m_problem = sentence;
    if (!sentence.isEmpty())
        writeStatusLine(QStringLiteral("database"), sentence);
    // Called after m_problem has changed, for a problem that clears as well as for a new one;
    // clearing writes no status line.
    if (m_onProblemChanged)
        m_onProblemChanged();
}

void Database::migrate()
{
    // Runs at each undamaged start; columns already there are skipped, so an interrupted run is
    // completed by the next.
    for (const Migration& m : kMigrations)
        addColumn(m.table, m.column, m.declaration);
}

void Database::addColumn(const QString& table, const QString& column, const QString& declaration)
{
    // Table and column names can't be bound as parameters, so they are joined into the SQL; here
    // they come from kMigrations. Field 1 of each table_info row is the column's name.
    const auto names =
        query("PRAGMA table_info(" + table + ")", {}, [](const DBRow& r) { return r.text(1); });
    if (std::find(names.begin(), names.end(), column) != names.end())
        return;
    exec("ALTER TABLE " + table + " ADD COLUMN " + column + " " + declaration);
}

} // namespace quorvane
