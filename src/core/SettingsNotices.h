#pragma once

#include <QString>

#include <functional>
#include <optional>

class QObject;

namespace quorvane {

/// What the operator must hear of the settings files, which have no store of their own to
/// say it: a file that could not be written (a full disk, a read-only folder) and a file that
/// could not be read and was kept aside. Each is said once: a file that keeps failing to be
/// written is said again only after one of its writes succeeded. Texts said before there is
/// a status line are held for it. Safe to call from any thread.
namespace SettingsNotices {

/// Records the outcome of writing the settings file at `path`: `failure` is the reason it
/// was not written, or nothing when it was.
void noteWrite(const QString& path, const std::optional<QString>& failure);
/// The settings file at `path` could not be used (`why`, in a few words) and was moved to
/// `aside`, or could not be moved when `aside` is empty.
void noteKeptAside(const QString& path, const QString& aside, const QString& why);

/// Where the notices go: `show` gets each on the main thread while `context` lives, the held
/// ones at once. A later call replaces the earlier one.
void showThrough(QObject* context, std::function<void(const QString&)> show);

} // namespace SettingsNotices

} // namespace quorvane
