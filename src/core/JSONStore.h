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
/// that cannot be written, leaves the old file as it was and returns false.
bool save(const QJsonValue& value, const QString& name);
/// The stored object or array, or nothing when the file is missing, unreadable or not JSON.
/// A file that is there but not JSON is kept aside (see keepAside) before a save replaces it.
std::optional<QJsonValue> load(const QString& name);
/// Moves a settings file that can't be read out of the way, so that the next save does not
/// overwrite what the user may still want: to `path` + ".unreadable", or when that is taken
/// by an earlier one, ".unreadable.2", ".3" and so on; every copy is kept. The new name, or
/// empty when the file could not be moved.
QString keepAside(const QString& path);
/// The bytes of the file at `path` when it is a regular file; empty bytes when it is
/// something else (reading a FIFO or a device would block start-up, or never end); nothing
/// when it is missing or may not be opened.
std::optional<QByteArray> readRegularFile(const QString& path);
/// True when `value` holds a NaN or an infinity anywhere inside.
bool containsNonFinite(const QJsonValue& value);
} // namespace JSONStore

} // namespace quorvane
