#pragma once

#include <QString>

namespace quorvane::test {

/// A small tmpfs mounted over a folder of the test's and filled to the last byte, so that
/// writes there fail as on a full disk. Mounting takes privileges a test may not have:
/// mounted() then says false and the test skips (the seam-based tests cover the same code).
/// The folder is unmounted, with what was written there, when the fixture goes.
class FullDisk {
public:
    explicit FullDisk(const QString& folder);
    ~FullDisk();
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;

    bool mounted() const { return m_mounted; }
    /// Fills what is left of the disk.
    void fill();
    /// Frees what fill() took.
    void makeRoom();

private:
    QString m_folder;
    bool m_mounted = false;
};

} // namespace quorvane::test
