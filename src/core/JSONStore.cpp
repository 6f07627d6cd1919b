/*
 * Keeps one JSON document per file. save() checks the value and then replaces the file in one
 * step; load() reads through readRegularFile() and has keepAside() move away whatever does not
 * parse.
 */
#include "core/JSONStore.h"

#include "core/AppPaths.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include <cmath>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quorvane::JSONStore {

QString url(const QString& name)
{
    AppPaths::ensureAppFolder();
    return AppPaths::appFolder() + "/" + name + ".json";
}

bool containsNonFinite(const QJsonValue& value)
{
    if (value.isDouble())
        return !std::isfinite(value.toDouble());
    if (value.isArray()) {
        for (const QJsonValue& v : value.toArray())
            if (containsNonFinite(v))
                return true;
    } else if (value.isObject()) {
        // Held in a local because toObject() returns a temporary, and begin() and end() must come
        // from the same object.
        const QJsonObject o = value.toObject();
        for (auto it = o.begin(); it != o.end(); ++it)
            if (containsNonFinite(it.value()))
                return true;
    }
    return false;
}

bool save(const QJsonValue& value, const QString& name)
{
    // JSON has no NaN or infinity, and Qt would write null in their place, so such a value is
    // refused before the file is touched.
    if (!(value.isObject() || value.isArray()) || containsNonFinite(value))
        return false;
    const QJsonDocument doc =
        value.isObject() ? QJsonDocument(value.toObject()) : QJsonDocument(value.toArray());
    QSaveFile f(url(name));
    if (!f.open(QIODevice::WriteOnly))
        return false;
    // QJsonObject keeps its keys sorted, so the indented form is the sorted one.
    f.write(doc.toJson(QJsonDocument::Indented));
    // Renames the temporary file over the old one; it also fails when the write before it failed.
    return f.commit();
}

std::optional<QByteArray> readRegularFile(const QString& path)
{
    const QByteArray native = QFile::encodeName(path);
    struct stat st {};
    if (::stat(native.constData(), &st) != 0)
        return std::nullopt;
    // Empty bytes do not parse, so load() moves the entry aside; nullopt makes load() leave it
    // where it is.
    if (!S_ISREG(st.st_mode))
        return QByteArray();
    // Checked again on the open file, which no one can swap for a FIFO after the look.
    const int fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    // O_NONBLOCK lets the open of a FIFO return without waiting for a writer, so this check is
    // reached.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return QByteArray();
    }
    QFile f;
    // On success f owns the descriptor and closes it; on failure it must be closed here.
    if (!f.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return std::nullopt;
    }
    return f.readAll();
}

std::optional<QJsonValue> load(const QString& name)
{
    const QString path = url(name);
    const std::optional<QByteArray> bytes = readRegularFile(path);
    if (!bytes)
        return std::nullopt;
    const QJsonDocument doc = QJsonDocument::fromJson(*bytes);
    if (doc.isObject())
        return QJsonValue(doc.object());
    if (doc.isArray())
        return QJsonValue(doc.array());
    // A FIFO or a folder of that name is kept aside too, so that the next save can write.
    keepAside(path);
    return std::nullopt;
}

QString keepAside(const QString& path)
{
    QString aside = path + ".unreadable";
    // With ".unreadable" and ".unreadable.2" taken, n reaches 3 and the file becomes
    // ".unreadable.3".
    for (int n = 2; QFile::exists(aside); ++n)
        aside = path + ".unreadable." + QString::number(n);
    return QFile::rename(path, aside) ? aside : QString();
}

} // namespace quorvane::JSONStore
