/*
 * Passes the database's storage state on to the screens, turning its problem listener into a Qt
 * signal.
 */
#include "core/StorageStatus.h"

#include "core/Database.h"

namespace quorvane {

StorageStatus::StorageStatus(Database& database, QObject* parent) : QObject(parent), m_database(database)
{
    m_database.setProblemListener([this] { Q_EMIT problemChanged(); });
}

StorageStatus::~StorageStatus()
{
    // The listener captures this object, so it must be cleared before the object goes.
    m_database.setProblemListener({});
}

QString StorageStatus::path() const
{
    return m_database.path();
}

QString StorageStatus::problem() const
{
    return m_database.problem();
}

bool StorageStatus::isUnreadable() const
{
    return m_database.isUnreadable();
}

} // namespace quorvane
