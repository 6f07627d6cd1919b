/*
 * Reads one setting in the type of its fallback, and turns such a fallback into JSON with
 * settingJson(). The argument's type picks the overload. For a bool, number or text, the converted
 * mode leaves the conversion to UserDefaults, while the other path takes the stored JSON value
 * only when its own type fits.
 */
#include "core/Setting.h"

#include <cmath>
#include <limits>

namespace quorvane::detail {

bool readSetting(const UserDefaults& d, const QString& key, bool fallback, SettingRead read)
{
    if (read == SettingRead::converted)
        return d.boolValue(key, fallback);
    const QJsonValue v = d.value(key);
    return v.isBool() ? v.toBool() : fallback;
}

double readSetting(const UserDefaults& d, const QString& key, double fallback, SettingRead read)
{
    if (read == SettingRead::converted)
        return d.doubleValue(key, fallback);
    const QJsonValue v = d.value(key);
    return v.isDouble() && std::isfinite(v.toDouble()) ? v.toDouble() : fallback;
}

int readSetting(const UserDefaults& d, const QString& key, int fallback, SettingRead read)
{
    constexpr double kLowest = std::numeric_limits<int>::min();
    constexpr double kHighest = std::numeric_limits<int>::max();
    if (read == SettingRead::converted) {
        // Read as 64 bits and checked before narrowing, so 3000000000 gives the fallback instead
        // of a wrapped number.
        const qint64 n = d.integerValue(key, fallback);
        return n >= kLowest && n <= kHighest ? int(n) : fallback;
    }
    const QJsonValue v = d.value(key);
    if (!v.isDouble())
        return fallback;
    const double n = v.toDouble();
    // The range test must come before the cast, which is undefined for a double outside int. A
    // stored 2.0 reads as 2, but 2.5 gives the fallback.
    return std::isfinite(n) && std::trunc(n) == n && n >= kLowest && n <= kHighest ? int(n) : fallback;
}

QString readSetting(const UserDefaults& d, const QString& key, const char* fallback, SettingRead read)
{
    if (read == SettingRead::converted)
        return d.stringValue(key).value_or(QString::fromUtf8(fallback));
    const QJsonValue v = d.value(key);
    return v.isString() ? v.toString() : QString::fromUtf8(fallback);
}

// The mode makes no difference here: toArray() gives an empty array for a value of another type.
QJsonArray readSetting(const UserDefaults& d, const QString& key, EmptyList, SettingRead)
{
    return d.value(key).toArray();
}

QJsonObject readSetting(const UserDefaults& d, const QString& key, EmptyRecord, SettingRead)
{
    return d.value(key).toObject();
}

QJsonValue settingJson(bool value)
{
    return value;
}

QJsonValue settingJson(double value)
{
    return value;
}

QJsonValue settingJson(int value)
{
    return value;
}

QJsonValue settingJson(const char* value)
{
    return QString::fromUtf8(value);
}

QJsonValue settingJson(EmptyList)
{
    return QJsonArray();
}

QJsonValue settingJson(EmptyRecord)
{
    return QJsonObject();
}

} // namespace quorvane::detail
