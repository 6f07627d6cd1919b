#include "core/SafeFileWrite.h"

#include <QSaveFile>

#include <atomic>
#include <cerrno>
#include <cstring>

#include <unistd.h>

namespace quorvane::SafeFileWrite {

namespace {
std::atomic<int> g_failingFlushes{0};

/// The description of a failed flush or sync, in the operating system's words.
QString systemError(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}
} // namespace

std::optional<QString> replace(const QString& path, const QByteArray& bytes)
{
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return f.errorString();
    const auto failed = [&f](const QString& why) -> std::optional<QString> {
        f.cancelWriting();
        return why;
    };
    if (f.write(bytes) != bytes.size())
        return failed(f.errorString());
    if (g_failingFlushes.load(std::memory_order_relaxed) > 0)
        return failed(systemError(ENOSPC));
    if (!f.flush())
        return failed(f.errorString());
    // A disk that delays allocation reports a full disk only here.
    if (::fsync(f.handle()) != 0)
        return failed(systemError(errno));
    if (!f.commit())
        return f.errorString();
    return std::nullopt;
}

FlushFailureForTesting::FlushFailureForTesting()
{
    g_failingFlushes.fetch_add(1, std::memory_order_relaxed);
}

FlushFailureForTesting::~FlushFailureForTesting()
{
    g_failingFlushes.fetch_sub(1, std::memory_order_relaxed);
}

} // namespace quorvane::SafeFileWrite
