#pragma once

#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <variant>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace quorvane {

/// One statement parameter: a 64-bit integer, a double, UTF-8 text or NULL.
using DBValue = std::variant<int64_t, double, QString, std::nullptr_t>;
using DBParams = std::vector<DBValue>;

/// A result row as the row reader sees it: typed column access by index.
class DBRow {
public:
    explicit DBRow(sqlite3_stmt* statement) : m_statement(statement) {}
    /// NULL reads as empty text.
    QString text(int column) const;
    int64_t int64(int column) const;
    double real(int column) const;
    bool isNull(int column) const;
    std::optional<int64_t> optionalInt64(int column) const;
    std::optional<double> optionalReal(int column) const;

private:
    sqlite3_stmt* m_statement;
};

/// The station database: one SQLite connection with foreign keys and write-ahead logging,
/// the full schema and its additive migrations. Failures never throw: they print two lines,
/// "SQLite error: <message>" and "  in: <statement>", to standard output, and the call
/// returns false or an empty list (never the rows read before a failure).
///
/// Problems of the storage itself are told once, as one plain sentence on standard error
/// and in problem(), instead of a pair of lines per statement: a file that can't be opened
/// (then every statement fails without a word more), a file that fails the quick integrity
/// check made on opening (then nothing is written into it, so a copy can still be
/// restored), a full disk, a folder that can't be written. Main thread only.
class Database {
public:
    /// Opens or creates the file (and its folder), then applies the schema and migrations.
    explicit Database(const QString& filePath);
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    /// Runs the first statement of `sql`; true when it completed or produced a row. A COMMIT
    /// (or END) that fails rolls the open transaction back.
    bool exec(const QString& sql, const DBParams& params = {});

    /// The row reader: `map` is called on each row in order; a step that fails midway makes
    /// the result empty and counts as an error, so a damaged table never reads as a short one.
    template <typename T>
    std::vector<T> query(const QString& sql, const DBParams& params,
                         const std::function<T(const DBRow&)>& map);
    template <typename F> auto query(const QString& sql, const DBParams& params, F&& map)
    {
        using T = std::invoke_result_t<F, const DBRow&>;
        return query<T>(sql, params, std::function<T(const DBRow&)>(std::forward<F>(map)));
    }

    /// Runs `body` between "BEGIN;" and "COMMIT;". When a statement inside fails, `body`
    /// returns false or COMMIT fails, the transaction is rolled back, so no later write of the
    /// run silently joins a transaction left open. True when everything was committed.
    bool transaction(const std::function<bool()>& body);

    /// A transaction is open: BEGIN ran, and neither COMMIT nor a rollback (asked for, or
    /// made by SQLite itself after a full disk or an I/O error) has ended it yet.
    bool inTransaction() const;

    /// Row id of the last successful INSERT on this connection.
    int64_t lastInsertRowId() const;
    /// Rows changed by the last INSERT, UPDATE or DELETE.
    int changes() const;
    /// The connection, for the rare step the wrapper does not cover.
    sqlite3* handle() const { return m_handle; }
    bool isOpen() const { return m_handle != nullptr; }
    QString path() const { return m_path; }

    /// The storage problem in one plain sentence, empty while there is none. A full disk or
    /// a folder that can't be written clears with the next write that succeeds; damage stays.
    QString problem() const { return m_problem; }
    /// The file is damaged (found on opening or by a later read): it is read, never written.
    bool isDamaged() const { return m_damaged; }
    /// The station's saved content can't be read: the file is damaged or won't open.
    bool isUnreadable() const { return !m_handle || m_damaged; }
    /// Called on the main thread after every change of problem(), so it can be shown.
    void setProblemListener(std::function<void()> listener) { m_onProblemChanged = std::move(listener); }

private:
    sqlite3_stmt* prepare(const QString& sql);
    void bind(sqlite3_stmt* statement, const DBParams& params);
    bool step(sqlite3_stmt* statement, bool* hasRow);
    void finalize(sqlite3_stmt* statement);
    void logError(const QString& sql);
    /// One sentence for an error of the storage itself (damage, full disk, unwritable
    /// folder), empty for any other error.
    QString storageProblem(int code) const;
    void setProblem(const QString& sentence);
    void checkIntegrity();
    void migrate();
    void addColumn(const QString& table, const QString& column, const QString& declaration);

    sqlite3* m_handle = nullptr;
    const QString m_path;
    QString m_problem;
    std::function<void()> m_onProblemChanged;
    bool m_damaged = false;
    /// Counts failed statements, so a transaction can tell whether one of its own failed.
    uint64_t m_failures = 0;
};

template <typename T>
std::vector<T> Database::query(const QString& sql, const DBParams& params,
                               const std::function<T(const DBRow&)>& map)
{
    std::vector<T> rows;
    sqlite3_stmt* statement = prepare(sql);
    if (!statement)
        return rows;
    bind(statement, params);
    bool hasRow = false;
    bool ok;
    while ((ok = step(statement, &hasRow)) && hasRow)
        rows.push_back(map(DBRow(statement)));
    if (!ok) {
        logError(sql);
        rows.clear();
    }
    finalize(statement);
    return rows;
}

} // namespace quorvane
