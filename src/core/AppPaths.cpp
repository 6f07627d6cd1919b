/*
 * Joins fixed names to the per-user folders that Qt reports; recordingsFolder and ensureAppFolder
 * also touch the disk, through mkpath, which accepts a folder that already exists.
 */
#include "core/AppPaths.h"

#include <QDir>
#include <QStandardPaths>

namespace quorvane::AppPaths {

QString appFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/Quorvane";
}

QString databasePath()
{
    return appFolder() + "/radio.sqlite";
}

QString defaultsPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           "/Quorvane/defaults.json";
}

QString recordingsFolder()
{
    const QString folder = appFolder() + "/Recordings";
    QDir().mkpath(folder);
    return folder;
}

void ensureAppFolder()
{
    QDir().mkpath(appFolder());
}

} // namespace quorvane::AppPaths
