#pragma once

#include "core/Database.h"

#include <QString>

#include <functional>
#include <optional>
#include <vector>

struct sqlite3;

namespace quorvane {

/// A read-only connection to the station database for one worker's long read while the main
/// thread goes on: with write-ahead logging it reads the last commit made before the read
/// began, whatever the main thread's connection writes meanwhile. It tells nothing: a read
/// that fails gives none, and the caller reads again through the Database, which tells why.
/// One thread at a time, any thread.
class DatabaseReader {
public:
    explicit DatabaseReader(const QString& filePath);
    ~DatabaseReader();
    DatabaseReader(const DatabaseReader&) = delete;
    DatabaseReader& operator=(const DatabaseReader&) = delete;

    /// Every row of the one statement `sql` through `map`, in order; none when the file can't
    /// be opened or any step fails.
    template <typename T>
    std::optional<std::vector<T>> query(const QString& sql, const std::function<T(const DBRow&)>& map);

private:
    sqlite3_stmt* prepare(const QString& sql);
    /// Steps once: true for a row, false when done; none when the step failed.
    std::optional<bool> step(sqlite3_stmt* statement);
    void finalize(sqlite3_stmt* statement);

    sqlite3* m_handle = nullptr;
};

template <typename T>
std::optional<std::vector<T>> DatabaseReader::query(const QString& sql,
                                                    const std::function<T(const DBRow&)>& map)
{
    sqlite3_stmt* statement = prepare(sql);
    if (!statement)
        return std::nullopt;
    std::vector<T> rows;
    std::optional<bool> row;
    while ((row = step(statement)) && *row)
        rows.push_back(map(DBRow(statement)));
    finalize(statement);
    if (!row)
        return std::nullopt;
    return rows;
}

} // namespace quorvane
