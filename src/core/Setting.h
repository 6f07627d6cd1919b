#pragma once

#include "core/UserDefaults.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

namespace quorvane {

/// How a stored value of another JSON type than the declared one reads.
enum class SettingRead {
    /// In the usual manner of UserDefaults' typed reads: a number reads as a Boolean when
    /// non-zero, a text as a number when it parses; anything else reads as the default.
    converted,
    /// Only a value of the declared type counts (a Boolean, a finite number, a whole number
    /// in range, a text, a list); anything else reads as the default.
    exact,
};

/// The default of a list setting, which is always the empty list.
struct EmptyList {};
/// The default of a record setting, which is always the empty record; its owner turns the
/// record into its own settings and falls back to its own defaults for a record it cannot use.
struct EmptyRecord {};

namespace detail {
template <typename T> struct SettingDefault {
    using Type = T;
};
template <> struct SettingDefault<QString> {
    using Type = const char*;
};
template <> struct SettingDefault<QJsonArray> {
    using Type = EmptyList;
};
template <> struct SettingDefault<QJsonObject> {
    using Type = EmptyRecord;
};

// One per value type; T is bool, double, int, QString, QJsonArray or QJsonObject.
bool readSetting(const UserDefaults& d, const QString& key, bool fallback, SettingRead read);
double readSetting(const UserDefaults& d, const QString& key, double fallback, SettingRead read);
int readSetting(const UserDefaults& d, const QString& key, int fallback, SettingRead read);
QString readSetting(const UserDefaults& d, const QString& key, const char* fallback, SettingRead read);
QJsonArray readSetting(const UserDefaults& d, const QString& key, EmptyList fallback, SettingRead read);
QJsonObject readSetting(const UserDefaults& d, const QString& key, EmptyRecord fallback, SettingRead read);
QJsonValue settingJson(bool value);
QJsonValue settingJson(double value);
QJsonValue settingJson(int value);
QJsonValue settingJson(const char* value);
QJsonValue settingJson(EmptyList);
QJsonValue settingJson(EmptyRecord);
} // namespace detail

/// One user default, declared once with its key, its type T (bool, double, int, QString,
/// QJsonArray or QJsonObject), its default and how a stored value of another type reads. Reads give the
/// default whether or not it was registered, so no caller carries a fallback of its own.
/// The declarations are in core/StationDefaults.h. Any thread, like UserDefaults.
template <typename T> class Setting {
public:
    using Default = typename detail::SettingDefault<T>::Type;

    constexpr Setting(const char* key, Default fallback, SettingRead read = SettingRead::converted)
        : m_key(key), m_default(fallback), m_read(read)
    {}

    QString key() const { return QString::fromLatin1(m_key); }
    QJsonValue defaultJson() const { return detail::settingJson(m_default); }

    T read(const UserDefaults& d = UserDefaults::standard()) const
    {
        return detail::readSetting(d, key(), m_default, m_read);
    }
    void write(const T& value, UserDefaults& d = UserDefaults::standard()) const { d.setValue(key(), value); }
    /// Forgets the stored value, so the setting reads as its default again.
    void remove(UserDefaults& d = UserDefaults::standard()) const { d.remove(key()); }

private:
    const char* m_key;
    Default m_default;
    SettingRead m_read;
};

/// User defaults of one type and default kept per name, such as one per input device: the
/// key is `prefix` followed by the name. The names are not known beforehand, so these are
/// not registered; a read of a name never stored gives the default all the same.
template <typename T> class SettingByName {
public:
    using Default = typename detail::SettingDefault<T>::Type;

    constexpr SettingByName(const char* prefix, Default fallback, SettingRead read = SettingRead::converted)
        : m_prefix(prefix), m_default(fallback), m_read(read)
    {}

    QString key(const QString& name) const { return QString::fromLatin1(m_prefix) + name; }

    T read(const QString& name, const UserDefaults& d = UserDefaults::standard()) const
    {
        return detail::readSetting(d, key(name), m_default, m_read);
    }
    void write(const QString& name, const T& value, UserDefaults& d = UserDefaults::standard()) const
    {
        d.setValue(key(name), value);
    }

private:
    const char* m_prefix;
    Default m_default;
    SettingRead m_read;
};

/// Numbered user defaults of one type and default, such as one per mixer channel: the key
/// is `pattern` with %1 replaced by 0 … count − 1.
template <typename T> class SettingFamily {
public:
    using Default = typename detail::SettingDefault<T>::Type;

    constexpr SettingFamily(const char* pattern, int count, Default fallback,
                            SettingRead read = SettingRead::converted)
        : m_pattern(pattern), m_count(count), m_default(fallback), m_read(read)
    {}

    constexpr int count() const { return m_count; }
    QString key(int n) const { return QString::fromLatin1(m_pattern).arg(n); }
    QJsonValue defaultJson() const { return detail::settingJson(m_default); }

    T read(int n, const UserDefaults& d = UserDefaults::standard()) const
    {
        return detail::readSetting(d, key(n), m_default, m_read);
    }
    void write(int n, const T& value, UserDefaults& d = UserDefaults::standard()) const
    {
        d.setValue(key(n), value);
    }

private:
    const char* m_pattern;
    int m_count;
    Default m_default;
    SettingRead m_read;
};

} // namespace quorvane
