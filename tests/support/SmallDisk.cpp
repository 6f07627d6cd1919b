/*
 * Mounts a 256 KiB tmpfs over a folder for the object's lifetime; filling, freeing and remounting
 * all go through the stored folder path, so a test checks mounted() before using them.
 */
#include "support/SmallDisk.h"

#include <QDir>
#include <QFile>

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

namespace quorvane::test {

namespace {
const char* const kFiller = "/.filler";
const char* const kOptions = "size=256k,mode=0700";
} // namespace

SmallDisk::SmallDisk(const QString& folder) : m_folder(folder)
{
    QDir().mkpath(folder);
    m_mounted =
        ::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", MS_NOSUID | MS_NODEV, kOptions) == 0;
}

SmallDisk::~SmallDisk()
{
    if (m_mounted)
        ::umount2(QFile::encodeName(m_folder).constData(), MNT_DETACH);
}

// Needs the mount to have succeeded, because the loops end only when a write fails. A block that
// fits in part still counts as progress, so the next try meets the limit.
void SmallDisk::fill()
{
    const int fd = ::open(QFile::encodeName(m_folder + kFiller).constData(),
                          O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    const QByteArray block(4096, 'x');
    while (::write(fd, block.constData(), size_t(block.size())) > 0) {
    }
    // The last partial page too.
    while (::write(fd, "x", 1) > 0) {
    }
    ::close(fd);
}

void SmallDisk::makeRoom()
{
    QFile::remove(m_folder + kFiller);
}

bool SmallDisk::setReadOnly(bool readOnly)
{
    // A remount sets the flags afresh, so nosuid and nodev are given again.
    const unsigned long flags = MS_REMOUNT | MS_NOSUID | MS_NODEV | (readOnly ? MS_RDONLY : 0);
    return ::mount("tmpfs", QFile::encodeName(m_folder).constData(), "tmpfs", flags, kOptions) == 0;
}

} // namespace quorvane::test
