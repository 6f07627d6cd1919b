/*
 * Builds the whole line as UTF-8 before a single write, then flushes it so that it shows at once.
 */
#include "core/StatusLine.h"

#include <QTime>

#include <cstdio>

namespace quorvane {

void writeStatusLine(const QString& source, const QString& text)
{
    const QByteArray line =
        (QTime::currentTime().toString(QStringLiteral("HH:mm:ss")) + ' ' + source + ": " + text + '\n')
            .toUtf8();
    std::fputs(line.constData(), stderr);
    std::fflush(stderr);
}

} // namespace quorvane
