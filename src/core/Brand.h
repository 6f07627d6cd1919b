#pragma once

#include <QString>

#include <optional>

namespace quorvane {

/// The application's own identity: its names, version and identifier, fixed when it is
/// built, and the one-time copy of settings from a former identity.
namespace Brand {

/// A text of the application's information: "CFBundleDisplayName" and "CFBundleName"
/// ("Quorvane"), "CFBundleShortVersionString" (the project version) and
/// "CFBundleIdentifier" ("org.quorvane.Quorvane"). Nothing for any other key.
std::optional<QString> info(const QString& key);

/// The display name, else the bundle name, else "Quorvane": the window title and the name
/// the station gives itself.
QString displayName();

/// `name` reduced to its letters, marks and digits (of any script), in order; "Quorvane"
/// when none are left. For places that must hold no spaces or punctuation.
QString compact(const QString& name);

/// The display name compacted, for the stream client's user-agent text.
QString compactName();

/// The one-time copy of settings from a former identity. This build has none, so it only
/// sets "brand.settingsMigrated" on the first launch and copies nothing.
void migrateOldSettings();

} // namespace Brand

} // namespace quorvane
