#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace quorvane {

/// Replacing a file in one step so that it is either the whole new content or the old file
/// untouched. QSaveFile alone does not promise that: when only its final flush fails (a full
/// disk takes a small file's whole content at that flush) its commit() still renames the cut
/// file over the old one and says it succeeded. Here every byte is checked written, flushed
/// and synced before the rename, and any failure cancels the write. Any thread.
namespace SafeFileWrite {

/// Replaces the file at `path` with `bytes`; the failure's description, or nothing.
std::optional<QString> replace(const QString& path, const QByteArray& bytes);

/// For tests of what callers do when the disk fills: while one lives, every replace() in the
/// process fails at the flush, as on a full disk, and leaves the old file.
class FlushFailureForTesting {
public:
    FlushFailureForTesting();
    ~FlushFailureForTesting();
    FlushFailureForTesting(const FlushFailureForTesting&) = delete;
    FlushFailureForTesting& operator=(const FlushFailureForTesting&) = delete;
};

} // namespace SafeFileWrite

} // namespace quorvane
