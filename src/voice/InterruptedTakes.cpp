/*
 * Keeps a marker file beside each take being recorded. mark() and unmark() get its path from
 * markerOf(), and find() undoes that naming to get from leftover markers back to take paths.
 */
#include "voice/InterruptedTakes.h"

#include "audio/file/Decoder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <vector>

namespace quorvane::InterruptedTakes {

namespace {
const QString kSuffix = QStringLiteral(".recording");

QString markerOf(const QString& take)
{
    const QFileInfo file(take);
    // "a.m4a" gets ".a.m4a.recording" in the same folder.
    return file.dir().filePath('.' + file.fileName() + kSuffix);
}
} // namespace

bool mark(const QString& take)
{
    QFile marker(markerOf(take));
    return marker.open(QIODevice::WriteOnly);
}

void unmark(const QString& take)
{
    QFile::remove(markerOf(take));
}

QStringList find(const QString& folder)
{
    const QDir dir(folder);
    QStringList takes;
    const QStringList markers =
        dir.entryList({'*' + kSuffix}, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    // The size check drops names with nothing between dot and suffix. ".a.m4a.recording" has 16
    // characters, so 16 - 1 - 10 = 5 remain: "a.m4a".
    for (const QString& marker : markers)
        if (marker.startsWith('.') && marker.size() > 1 + kSuffix.size())
            takes << dir.filePath(marker.mid(1, marker.size() - 1 - kSuffix.size()));
    return takes;
}

bool playable(const QString& take)
{
    auto decoder = audio::Decoder::open(QFile::encodeName(take).toStdString());
    if (!decoder)
        return false;
    std::vector<float> block(size_t(4096) * size_t(decoder->channels()));
    // An opened file may still hold no samples, so one read has to yield some.
    return decoder->read(block.data(), 4096) > 0;
}

} // namespace quorvane::InterruptedTakes
