#pragma once

#include <QString>

namespace quorvane::test {

/// A small tmpfs mounted over a folder of the test's, which a test fills to the last byte
/// or makes read-only, so that writes there fail as on a full disk or a read-only folder.
/// Mounting takes privileges a test may not have: mounted() then says false and the test
/// skips (the seam-based tests cover the same code). The folder is unmounted, with what was
/// written there, when the fixture goes.
class SmallDisk {
public:
    explicit SmallDisk(const QString& folder);
    ~SmallDisk();
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool mounted() const { return m_mounted; }
    /// Fills what is left of the disk.
    void fill();
    /// Frees what fill() took.
    void makeRoom();
    /// Remounts the disk read-only, or writable again; false when that failed.
    bool setReadOnly(bool readOnly);

private:
    QString m_folder;
    bool m_mounted = false;
};

} // namespace quorvane::test
