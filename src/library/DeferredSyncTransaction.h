#pragma once

#include <cstdint>

struct sqlite3;

namespace quorvane {

class Database;

/// Groups writes into one transaction whose commit does not wait for the disk on the main
/// thread: under a busy disk one sync took more than half a second, and the tick stood still
/// for all of it. The commit goes to the log at once (seen by every later read, kept when the
/// program crashes) and a worker syncs the log right after (LogSync) and, when the log has
/// grown, copies it into the database file. A power cut before that sync can only take back
/// the last such commits, never part of one and never a later commit: the log keeps commits in
/// order, and every other write of the station still syncs before it returns, which makes the
/// commits before it durable too. Only what the station measures or records by itself goes
/// this way (an import's or re-scan's slices, a play); what the operator enters always syncs.
///
/// Joins nothing: when another transaction is open, the writes simply go into it. The
/// connection's sync level and automatic checkpoint are set for the commit and put back
/// right after it.
class DeferredSyncTransaction {
public:
    explicit DeferredSyncTransaction(Database& db) : m_db(db) {}
    /// Commits what begin() opened and commit() did not.
    ~DeferredSyncTransaction();
    DeferredSyncTransaction(const DeferredSyncTransaction&) = delete;
    DeferredSyncTransaction& operator=(const DeferredSyncTransaction&) = delete;

    /// Opens the transaction, unless it is open or another one is.
    void begin();
    /// Commits what begin() opened; false when that commit failed (a full disk) and every
    /// write since begin() was rolled back. True when there was nothing of its own to commit.
    bool commit();

    /// For tests of what callers do when a commit fails: while one lives, every commit() in
    /// the process rolls back instead, as SQLite does on a full disk.
    class FailingCommitForTesting {
    public:
        FailingCommitForTesting();
        ~FailingCommitForTesting();
        FailingCommitForTesting(const FailingCommitForTesting&) = delete;
        FailingCommitForTesting& operator=(const FailingCommitForTesting&) = delete;
    };

private:
    static int noteLogFrames(void* self, sqlite3*, const char*, int frames);
    int64_t pragma(const char* name, int64_t fallback);
    void restoreSettings();

    Database& m_db;
    bool m_open = false;
    int64_t m_synchronous = 2;
    int64_t m_checkpointPages = 1000;
    /// Frames in the log after the commit, as its hook reported them.
    int64_t m_logFrames = 0;
};

} // namespace quorvane
