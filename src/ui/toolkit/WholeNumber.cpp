/*
 * Writes and reads whole numbers through one shared locale set-up, so that text made here can be
 * read back.
 */
#include "ui/toolkit/WholeNumber.h"

#include <QLocale>

namespace quorvane {

namespace {

QLocale plainNumbers()
{
    QLocale locale;
    // The first option governs writing, the second reading; both are needed.
    locale.setNumberOptions(QLocale::OmitGroupSeparator | QLocale::RejectGroupSeparator);
    return locale;
}

} // namespace

QString wholeNumberText(qint64 value)
{
    return plainNumbers().toString(value);
}

std::optional<qint64> parseWholeNumber(const QString& text)
{
    bool ok = false;
    const qint64 value = plainNumbers().toLongLong(text.trimmed(), &ok);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

} // namespace quorvane
