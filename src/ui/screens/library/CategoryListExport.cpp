/*
 * Turns the library's categories into sorted plain text and saves it through SafeFileWrite.
 */
#include "ui/screens/library/CategoryListExport.h"

#include "core/Models.h"
#include "core/SafeFileWrite.h"

#include <QStringList>

#include <algorithm>

namespace quorvane {

QString CategoryListExport::text(const std::vector<CategoryChoice>& categories)
{
    // Each path is paired with its code points as the sort key. QString compares UTF-16 units,
    // which would put U+1F600, stored as D83D DE00, before U+FF01.
    std::vector<std::pair<QList<uint>, QString>> paths;
    paths.reserve(categories.size());
    for (const CategoryChoice& c : categories) {
        const QString path = c.path.normalized(QString::NormalizationForm_C);
        paths.emplace_back(path.toUcs4(), path);
    }
    std::sort(paths.begin(), paths.end());
    QStringList lines;
    for (const auto& [codePoints, path] : paths)
        lines.append(path);
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

std::optional<QString> CategoryListExport::write(const QString& path, const QString& text)
{
    return SafeFileWrite::replace(path, text.toUtf8());
}

} // namespace quorvane
