#pragma once

#include <QByteArray>
#include <QJsonValue>
#include <QString>

#include <optional>

namespace quorvane {

/// One JSON settings file per name ("streaming", "stationFX", …) in the application's
/// folder, written pretty-printed with sorted keys and replaced atomically.
namespace JSONStore {
/// The file of `name`: name + ".json" in the application's folder, which is created when
/// missing (errors ignored).
QString url(const QString& name);
/// Writes `value` (an object or an array). A value holding a non-finite number, or a file
/// that cannot be written, leaves the old file as it was and returns false; a file that
/// cannot be written is said on the status line (see SettingsNotices).
bool save(const QJsonValue& value, const QString& name);
/// Settings files are small; a larger file under a settings name is no settings file, and
/// reading it whole would cost its size in memory at every start.
constexpr qint64 kMaxFileBytes = 4 * 1024 * 1024;
/// The stored object or array, or nothing when the file is missing, unreadable or not JSON.
/// A file that is there but not JSON (or too large) is kept aside (see keepAside) before a
/// save replaces it.
std::optional<QJsonValue> load(const QString& name);
/// For a store whose file is JSON but does not decode as its settings: keeps the file of
/// `name` aside as load() keeps a file that is not JSON, so that the store's next save does
/// not replace what the user may still want.
void keepAsideUndecodable(const QString& name);
/// The stored value of `name` as `decode` reads it (a function from QJsonValue to an
/// optional record); nothing when there is no usable file, or when `decode` gives nothing,
/// in which case the file is kept aside (keepAsideUndecodable).
template <class Decode>
auto loadDecoded(const QString& name, Decode&& decode) -> decltype(decode(QJsonValue()))
{
    const std::optional<QJsonValue> stored = load(name);
    if (!stored)
        return std::nullopt;
    auto decoded = decode(*stored);
    if (!decoded)
        keepAsideUndecodable(name);
    return decoded;
}
/// Moves a settings file that can't be used out of the way, so that the next save does not
/// overwrite what the user may still want: to `path` + ".unreadable", or when that is taken
/// by an earlier one, ".unreadable.2", ".3" and so on; every copy is kept. The operator is
/// told once, with `why` (as readRegularFile() gives it; empty says the file is not valid
/// JSON). The new name, or empty when the file could not be moved.
QString keepAside(const QString& path, const QString& why);
/// The bytes of the file at `path` when it is a regular file of at most kMaxFileBytes; empty
/// bytes with *unusable saying why when it is something else (reading a FIFO or a device
/// would block start-up, or never end) or larger; nothing when it is missing or may not be
/// opened.
std::optional<QByteArray> readRegularFile(const QString& path, QString* unusable = nullptr);
/// True when `value` holds a NaN or an infinity anywhere inside.
bool containsNonFinite(const QJsonValue& value);
} // namespace JSONStore

} // namespace quorvane
