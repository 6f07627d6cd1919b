#pragma once

#include <QByteArray>

namespace quorvane {

/// Keeps a database's write-ahead log on a worker: syncs it to the disk, and when asked (the log
/// holds more frames than the connection's checkpoint size) copies it back into the database
/// file on a connection of its own (a passive checkpoint, which never holds up the main thread's
/// reads or writes). At most one run per database at a time; a request that comes during a run
/// gets one more run after it, which covers every commit written up to then.
///
/// The copy goes by the log's frames, never by the file's size: the file keeps its size when the
/// log starts over, and a copy after every commit would make the next commit start the log again,
/// which syncs the log's header on the committing (main) thread every time.
namespace LogSync {

/// Syncs the log of the database file at `databasePath` soon, on a worker, and with
/// `checkpoint` copies it into the database file after.
void request(const QByteArray& databasePath, bool checkpoint);

} // namespace LogSync

} // namespace quorvane
