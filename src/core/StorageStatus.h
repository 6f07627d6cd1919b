#pragma once

#include <QObject>
#include <QString>

namespace quorvane {

class Database;

/// What the operator is told of the station's storage, for the screens, which never see the
/// database itself: where the station database lives and, while there is one, its problem
/// in one plain sentence (a file that won't open or is damaged, a full disk, a folder that
/// can't be written), announced as it comes and goes. Main thread.
class StorageStatus : public QObject {
    Q_OBJECT
public:
    /// Follows `database`, which must outlive it.
    explicit StorageStatus(Database& database, QObject* parent = nullptr);
    ~StorageStatus() override;

    QString path() const;
    /// Empty while the storage is sound.
    QString problem() const;
    /// The station's saved content can't be read (the file is damaged or won't open), so an
    /// empty library says nothing of what the station holds.
    bool isUnreadable() const;

Q_SIGNALS:
    void problemChanged();

private:
    Database& m_database;
};

} // namespace quorvane
