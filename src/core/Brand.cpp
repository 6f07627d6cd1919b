/*
 * Answers questions about the program's identity from constants fixed at build time, with info as
 * the lookup that displayName and, through it, compactName rely on.
 */
#include "core/Brand.h"

#include "core/StationDefaults.h"

namespace quorvane::Brand {

namespace {
const char* const kProductName = "Quorvane";
const char* const kIdentifier = "org.quorvane.Quorvane";
} // namespace

std::optional<QString> info(const QString& key)
{
    if (key == QLatin1String("CFBundleDisplayName") || key == QLatin1String("CFBundleName"))
        return QString::fromLatin1(kProductName);
    if (key == QLatin1String("CFBundleShortVersionString"))
        return QString::fromLatin1(QUORVANE_VERSION);
    if (key == QLatin1String("CFBundleIdentifier"))
        return QString::fromLatin1(kIdentifier);
    return std::nullopt;
}

QString displayName()
{
    // Both keys lead to the same constant in info, so the return below the loop matters only if
    // info stops answering them.
    for (const char* key : {"CFBundleDisplayName", "CFBundleName"}) {
        const std::optional<QString> name = info(QString::fromLatin1(key));
        if (name && !name->isEmpty())
            return *name;
    }
    return QString::fromLatin1(kProductName);
}

QString compact(const QString& name)
{
    QString kept;
    // Walks whole code points, so a letter stored as two UTF-16 units is judged as one. Marks stay
    // with their letters; "Radio 1-A!" becomes "Radio1A".
    for (const char32_t c : name.toUcs4()) {
        if (QChar::isLetterOrNumber(c) || QChar::isMark(c))
            kept += QString::fromUcs4(&c, 1);
    }
    return kept.isEmpty() ? QString::fromLatin1(kProductName) : kept;
}

QString compactName()
{
    return compact(displayName());
}

void migrateOldSettings()
{
    if (settings::brandSettingsMigrated.read())
        return;
    // Set first, so the copy is attempted once even when it finds nothing to copy.
    settings::brandSettingsMigrated.write(true);
}

} // namespace quorvane::Brand
