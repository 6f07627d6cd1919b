#pragma once

#include <QString>

namespace quorvane {

/// Shows a file in the desktop's file manager with the file selected, asking the file
/// manager over the session bus; when none answers, the file's folder opens in the desktop's
/// default handler instead. Returns at once; the answer is awaited off the caller's path.
void showInFileManager(const QString& path);

} // namespace quorvane
