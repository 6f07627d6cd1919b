#pragma once

#include <QByteArray>

namespace quorvane {

/// Keeps a database's write-ahead log on a worker: syncs it to the disk, and once it has grown
/// past a thousand pages copies it back into the database file on a connection of its own (a
/// passive checkpoint, which never holds up the main thread's reads or writes). At most one
/// run per database at a time; a request that comes during a run gets one more run after it,
/// which covers every commit written up to then.
namespace LogSync {

/// Syncs the log of the database file at `databasePath` soon, on a worker.
void request(const QByteArray& databasePath);

} // namespace LogSync

} // namespace quorvane
