#pragma once

#include <QString>

namespace quorvane {

/// Writes one status text to standard error as a line "HH:MM:SS source: text" in local
/// time, so what the stores say can be seen on a terminal before any screen exists and in
/// a service's log. Callers write each text once per change. Never give it a secret.
/// Main thread.
void writeStatusLine(const QString& source, const QString& text);

} // namespace quorvane
