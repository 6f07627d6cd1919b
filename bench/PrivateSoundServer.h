#pragma once

#include <QProcess>
#include <QTemporaryDir>

namespace quorvane::bench {

/// A private sound server for one benchmark (the tests' service: null sinks "station",
/// "phones" and "micfeed", whose monitor is the default source), reached through
/// PULSE_SERVER while it lives. Needs QUORVANE_PULSE_SCRIPT.
struct PrivateSoundServer {
    QTemporaryDir dir;
    bool running = false;
    PrivateSoundServer()
    {
        running = dir.isValid() && QProcess::execute(QStringLiteral(QUORVANE_PULSE_SCRIPT),
                                                     {QStringLiteral("start"), dir.path()}) == 0;
        qputenv("PULSE_SERVER", ("unix:" + dir.path() + "/native").toUtf8());
        qputenv("PULSE_RUNTIME_PATH", (dir.path() + "/run").toUtf8());
    }
    ~PrivateSoundServer()
    {
        if (running)
            QProcess::execute(QStringLiteral(QUORVANE_PULSE_SCRIPT), {QStringLiteral("stop"), dir.path()});
        qunsetenv("PULSE_SERVER");
        qunsetenv("PULSE_RUNTIME_PATH");
    }
};

} // namespace quorvane::bench
