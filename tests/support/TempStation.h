#pragma once

#include <QString>
#include <QTemporaryDir>

namespace quorvane::test {

/// A fresh, empty station for one test: HOME and the XDG folders point into a temporary
/// folder, so the database, the JSON settings and the user defaults start from nothing and
/// vanish afterwards. The previous environment comes back when the fixture is destroyed.
class TempStation {
public:
    TempStation();
    ~TempStation();
    TempStation(const TempStation&) = delete;
    TempStation& operator=(const TempStation&) = delete;

    /// The temporary home folder.
    QString home() const { return m_dir.path(); }
    /// The application's folder (database, JSON settings, recordings).
    QString appFolder() const;
    /// A path inside the temporary home, for files a test makes.
    QString path(const QString& relative) const;

private:
    QTemporaryDir m_dir;
    QByteArray m_saved[4];
};

} // namespace quorvane::test
