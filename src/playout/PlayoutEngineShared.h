#pragma once

// Private to the engine's source files.

#include <QString>

namespace quorvane {

/// Where the chosen station output is remembered.
inline const QString kOutputKey = QStringLiteral("stationOutputUID");

} // namespace quorvane
