#pragma once

#include <QString>

#include <optional>
#include <vector>

namespace quorvane {

struct CategoryChoice;

/// The category list as a text file: every category's full path, one a line.
class CategoryListExport {
public:
    static QString defaultFileName() { return QStringLiteral("Category List.txt"); }

    /// The paths in canonical composed form, sorted by code point (so "Zed" comes before
    /// "apple", and a name typed composed or decomposed sorts as one), each ending with a
    /// line feed; a single line feed for no categories.
    static QString text(const std::vector<CategoryChoice>& categories);
    /// Writes the text as UTF-8, replacing the file in one step; the error's description when
    /// that failed.
    static std::optional<QString> write(const QString& path, const QString& text);
};

} // namespace quorvane
