#include "voice/TakeFiles.h"

#include "core/AppPaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <cstdio>

namespace quorvane {

QString TakeFiles::sibling(const QString& take, const QString& ending)
{
    const QFileInfo info(take);
    return info.dir().filePath(info.completeBaseName() + ending);
}

bool TakeFiles::insideAppFolder(const QString& path)
{
    const QString root = QFileInfo(AppPaths::appFolder()).canonicalFilePath();
    // The file itself may not exist yet: its folder decides.
    const QString folder = QFileInfo(QFileInfo(path).absolutePath()).canonicalFilePath();
    return !root.isEmpty() && !folder.isEmpty() && (folder == root || folder.startsWith(root + '/'));
}

void TakeFiles::writeAACReplacing(const audio::ChannelSamples& channels, double sampleRate,
                                  const QString& path)
{
    const QFileInfo target(path);
    if (target.exists() && !insideAppFolder(path))
        throw audio::FileError("“" + target.fileName().toStdString() +
                               "” already exists outside the station's folder, so it was left alone.");

    // The temporary name is made (and held) here, so no other writer picks the same one.
    QTemporaryFile part(
        target.dir().filePath(QStringLiteral(".") + target.fileName() + QStringLiteral(".XXXXXX")));
    part.setAutoRemove(true);
    if (!part.open())
        throw audio::FileError("Couldn't write in “" + target.absolutePath().toStdString() +
                               "”: " + part.errorString().toStdString() + ".");
    part.close();
    const QString partPath = part.fileName();
    audio::AudioFiles::writeAAC(channels, sampleRate, partPath.toStdString());
    // rename() replaces the old result in one step: readers see the old file or the new one.
    if (std::rename(QFile::encodeName(partPath).constData(), QFile::encodeName(path).constData()) != 0)
        throw audio::FileError("Couldn't put the new file in place of “" + target.fileName().toStdString() +
                               "”.");
    part.setAutoRemove(false);
}

} // namespace quorvane
