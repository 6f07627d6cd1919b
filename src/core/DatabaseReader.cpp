/*
 * Gives query() in the header its prepare, step and finalize steps on a separate SQLite
 * connection. When opening fails the handle stays null, and every later prepare() then returns
 * null.
 */
#include "core/DatabaseReader.h"

#include <sqlite3.h>

namespace quorvane {

DatabaseReader::DatabaseReader(const QString& filePath)
{
    const QByteArray path = filePath.toUtf8();
    if (sqlite3_open_v2(path.constData(), &m_handle, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr) !=
        SQLITE_OK) {
        // SQLite can hand back a handle even when opening fails, and it still has to be closed.
        sqlite3_close(m_handle);
        m_handle = nullptr;
    }
}

DatabaseReader::~DatabaseReader()
{
    sqlite3_close(m_handle);
}

sqlite3_stmt* DatabaseReader::prepare(const QString& sql)
{
    if (!m_handle)
        return nullptr;
    const QByteArray text = sql.toUtf8();
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(m_handle, text.constData(), int(text.size()), &statement, nullptr) != SQLITE_OK) {
        sqlite3_finalize(statement);
        return nullptr;
    }
    return statement;
}

std::optional<bool> DatabaseReader::step(sqlite3_stmt* statement)
{
    const int rc = sqlite3_step(statement);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    // Kept apart from "done", so query() drops the rows read so far instead of returning a short
    // list.
    return std::nullopt;
}

void DatabaseReader::finalize(sqlite3_stmt* statement)
{
    sqlite3_finalize(statement);
}

} // namespace quorvane
