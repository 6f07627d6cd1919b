/*
 * Merges requests to keep a database's log into one background loop per database path. request()
 * records what is wanted under the mutex and starts a worker only when none is looping for that
 * path. The worker takes the flags, calls keep() without the lock, and goes round again if a
 * request came meanwhile.
 */
#include "library/LogSync.h"

#include "library/BackgroundWork.h"

#include <QHash>

#include <sqlite3.h>

#include <fcntl.h>
#include <unistd.h>

#include <mutex>

namespace quorvane::LogSync {

namespace {

struct State {
    bool running = false;
    bool again = false;
    bool checkpoint = false;
};

// Never destroyed: a worker may still be syncing while the program exits.
std::mutex& mutex()
{
    static auto* m = new std::mutex;
    return *m;
}

QHash<QByteArray, State>& states()
{
    static auto* s = new QHash<QByteArray, State>;
    return *s;
}

void keep(const QByteArray& databasePath, bool checkpoint)
{
    const QByteArray logPath = databasePath + "-wal";
    const int fd = ::open(logPath.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fdatasync(fd);
    ::close(fd);
    if (!checkpoint)
        return;
    sqlite3* connection = nullptr;
    // The first read opens the log on the new connection; before it there is nothing to copy.
    if (sqlite3_open_v2(databasePath.constData(), &connection, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX,
                        nullptr) == SQLITE_OK &&
        sqlite3_exec(connection, "SELECT 1 FROM sqlite_master LIMIT 1;", nullptr, nullptr, nullptr) ==
            SQLITE_OK)
        sqlite3_wal_checkpoint_v2(connection, "main", SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    // A failed open can still leave a handle to free, so this runs on either outcome; closing null
    // does nothing.
    sqlite3_close(connection);
}

} // namespace

void request(const QByteArray& databasePath, bool checkpoint)
{
    {
        const std::lock_guard lock(mutex());
        State& state = states()[databasePath];
        // Only ever added to here, so a later request without a copy can't cancel one still
        // waiting.
        state.checkpoint = state.checkpoint || checkpoint;
        if (state.running) {
            state.again = true;
            return;
        }
        state.running = true;
    }
    BackgroundWork::run([databasePath] {
        for (;;) {
            bool copy = false;
            {
                const std::lock_guard lock(mutex());
                State& state = states()[databasePath];
                copy = state.checkpoint;
                state.checkpoint = false;
                // Cleared before keep() starts: a request that comes while it runs sets it again
                // and gets another round.
                state.again = false;
            }
            keep(databasePath, copy);
            const std::lock_guard lock(mutex());
            State& state = states()[databasePath];
            // Checked and removed under one lock, so a request either is seen here or finds no
            // entry and starts a new worker.
            if (!state.again) {
                states().remove(databasePath);
                return;
            }
        }
    });
}

} // namespace quorvane::LogSync
