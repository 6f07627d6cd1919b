#pragma once

#include <QString>

#include <optional>

namespace quorvane {

/// A whole number in the user's locale without digit grouping, and back (none when the text
/// is not one). The number boxes of the time fields show and read their values this way, so
/// "1,000" typed into a minutes box is rejected rather than read as one thousand.
QString wholeNumberText(qint64 value);
std::optional<qint64> parseWholeNumber(const QString& text);

} // namespace quorvane
