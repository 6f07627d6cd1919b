#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

namespace quorvane::test {

/// Runs pactl against the tests' sound server (PULSE_SERVER of the fixture) and gives what it
/// printed, trimmed: a module's index for load-module, nothing when it failed.
inline QString pactl(const QStringList& args)
{
    QProcess p;
    p.start("pactl", args);
    p.waitForFinished(10000);
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

} // namespace quorvane::test
