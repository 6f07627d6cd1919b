#include "core/JSONStore.h"

#include "core/AppPaths.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include <cmath>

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
    const QJsonDocument doc = value.isObject() ? QJsonDocument(value.toObject()) : QJsonDocument(value.toArray());
    QSaveFile f(url(name));
    if (!f.open(QIODevice::WriteOnly))
        return false;
    // QJsonObject keeps its keys sorted, so the indented form is the sorted one.
    f.write(doc.toJson(QJsonDocument::Indented));
    return f.commit();
}

std::optional<QJsonValue> load(const QString& name)
{
    QFile f(url(name));
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QJsonDocument doc = QJsonDocument::fromJson(f.readAll());
    f.close();
    if (doc.isObject())
        return QJsonValue(doc.object());
    if (doc.isArray())
        return QJsonValue(doc.array());
    keepAside(f.fileName());
    return std::nullopt;
}

QString keepAside(const QString& path)
{
    QString aside = path + ".unreadable";
    for (int n = 2; QFile::exists(aside); ++n)
        aside = path + ".unreadable." + QString::number(n);
    return QFile::rename(path, aside) ? aside : QString();
}

} // namespace quorvane::JSONStore
