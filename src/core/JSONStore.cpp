#include "core/JSONStore.h"

#include "core/AppPaths.h"
#include "core/SafeFileWrite.h"
#include "core/SettingsNotices.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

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
        const QJsonObject o = value.toObject();
        for (auto it = o.begin(); it != o.end(); ++it)
            if (containsNonFinite(it.value()))
                return true;
    }
    return false;
}

bool save(const QJsonValue& value, const QString& name)
{
    if (!(value.isObject() || value.isArray()) || containsNonFinite(value))
        return false;
    const QJsonDocument doc =
        value.isObject() ? QJsonDocument(value.toObject()) : QJsonDocument(value.toArray());
    const QString path = url(name);
    // QJsonObject keeps its keys sorted, so the indented form is the sorted one.
    const std::optional<QString> failure = SafeFileWrite::replace(path, doc.toJson(QJsonDocument::Indented));
    SettingsNotices::noteWrite(path, failure);
    return !failure;
}

std::optional<QByteArray> readRegularFile(const QString& path, QString* unusable)
{
    const auto refuse = [unusable](const QString& why) {
        if (unusable)
            *unusable = why;
        return QByteArray();
    };
    const QString notRegular = QStringLiteral("is not a regular file");
    const QString tooLarge =
        QStringLiteral("is larger than a settings file can be (%1 MiB)").arg(kMaxFileBytes / (1024 * 1024));
    const QByteArray native = QFile::encodeName(path);
    struct stat st {};
    if (::stat(native.constData(), &st) != 0)
        return std::nullopt;
    if (!S_ISREG(st.st_mode))
        return refuse(notRegular);
    // Checked again on the open file, which no one can swap for a FIFO after the look.
    const int fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return refuse(notRegular);
    }
    if (st.st_size > kMaxFileBytes) {
        ::close(fd);
        return refuse(tooLarge);
    }
    QFile f;
    if (!f.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return std::nullopt;
    }
    // One byte more than allowed tells a file that grew since the look.
    QByteArray bytes = f.read(kMaxFileBytes + 1);
    if (bytes.size() > kMaxFileBytes)
        return refuse(tooLarge);
    return bytes;
}

std::optional<QJsonValue> load(const QString& name)
{
    const QString path = url(name);
    QString unusable;
    const std::optional<QByteArray> bytes = readRegularFile(path, &unusable);
    if (!bytes)
        return std::nullopt;
    const QJsonDocument doc = QJsonDocument::fromJson(*bytes);
    if (doc.isObject())
        return QJsonValue(doc.object());
    if (doc.isArray())
        return QJsonValue(doc.array());
    // A FIFO or a folder of that name is kept aside too, so that the next save can write.
    keepAside(path, unusable);
    return std::nullopt;
}

void keepAsideUndecodable(const QString& name)
{
    keepAside(url(name), QStringLiteral("holds values this version cannot read"));
}

QString keepAside(const QString& path, const QString& why)
{
    QString aside = path + ".unreadable";
    for (int n = 2; QFile::exists(aside); ++n)
        aside = path + ".unreadable." + QString::number(n);
    if (!QFile::rename(path, aside))
        aside.clear();
    SettingsNotices::noteKeptAside(path, aside, why.isEmpty() ? QStringLiteral("is not valid JSON") : why);
    return aside;
}

} // namespace quorvane::JSONStore
