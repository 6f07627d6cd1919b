#include "library/DeferredSyncTransaction.h"

#include "core/Database.h"
#include "library/LogSync.h"

#include <sqlite3.h>

#include <atomic>

namespace quorvane {

namespace {
std::atomic<int> g_failingCommits{0};
}

DeferredSyncTransaction::~DeferredSyncTransaction()
{
    commit();
}

bool DeferredSyncTransaction::commit()
{
    if (!m_open)
        return true;
    m_open = false;
    const bool committed = g_failingCommits.load(std::memory_order_relaxed) == 0 && m_db.exec("COMMIT;");
    if (!committed && m_db.inTransaction())
        m_db.exec("ROLLBACK;");
    sqlite3_wal_hook(m_db.handle(), nullptr, nullptr);
    restoreSettings();
    if (committed)
        if (const char* file = sqlite3_db_filename(m_db.handle(), "main"); file && *file)
            LogSync::request(QByteArray(file), m_checkpointPages > 0 && m_logFrames >= m_checkpointPages);
    return committed;
}

DeferredSyncTransaction::FailingCommitForTesting::FailingCommitForTesting()
{
    g_failingCommits.fetch_add(1, std::memory_order_relaxed);
}

DeferredSyncTransaction::FailingCommitForTesting::~FailingCommitForTesting()
{
    g_failingCommits.fetch_sub(1, std::memory_order_relaxed);
}

void DeferredSyncTransaction::begin()
{
    if (m_open || !m_db.isOpen() || m_db.inTransaction())
        return;
    // The level can only change outside a transaction, so it is set for this one here.
    m_synchronous = pragma("synchronous", 2);
    m_checkpointPages = pragma("wal_autocheckpoint", 1000);
    m_db.exec("PRAGMA synchronous = NORMAL;");
    m_db.exec("PRAGMA wal_autocheckpoint = 0;");
    // With the automatic checkpoint off the log's hook is free: it tells how many frames the log
    // holds after the commit, which decides whether the worker copies it into the database file.
    sqlite3_wal_hook(m_db.handle(), &DeferredSyncTransaction::noteLogFrames, this);
    m_open = m_db.exec("BEGIN;");
    if (!m_open) {
        sqlite3_wal_hook(m_db.handle(), nullptr, nullptr);
        restoreSettings();
    }
}

int DeferredSyncTransaction::noteLogFrames(void* self, sqlite3*, const char*, int frames)
{
    static_cast<DeferredSyncTransaction*>(self)->m_logFrames = frames;
    return SQLITE_OK;
}

int64_t DeferredSyncTransaction::pragma(const char* name, int64_t fallback)
{
    const auto value = m_db.query(QStringLiteral("PRAGMA %1;").arg(QLatin1String(name)), {},
                                  [](const DBRow& r) { return r.int64(0); });
    return value.empty() ? fallback : value.front();
}

void DeferredSyncTransaction::restoreSettings()
{
    m_db.exec(QStringLiteral("PRAGMA synchronous = %1;").arg(m_synchronous));
    m_db.exec(QStringLiteral("PRAGMA wal_autocheckpoint = %1;").arg(m_checkpointPages));
}

} // namespace quorvane
