/*
 * Points the home and XDG variables of the whole process at a temporary folder and puts them back
 * on destruction, resetting the standard user defaults after each switch, so two of these must not
 * overlap out of order.
 */
#include "support/TempStation.h"

#include <QDir>
#include <QFileInfo>

#include "core/UserDefaults.h"

namespace quorvane::test {

namespace {
const char* const kVariables[4] = {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"};
}

TempStation::TempStation()
{
    for (int i = 0; i < 4; ++i)
        m_saved[i] = qgetenv(kVariables[i]);
    const QString root = m_dir.path();
    qputenv("HOME", root.toUtf8());
    qputenv("XDG_CONFIG_HOME", (root + "/.config").toUtf8());
    qputenv("XDG_DATA_HOME", (root + "/.local/share").toUtf8());
    qputenv("XDG_CACHE_HOME", (root + "/.cache").toUtf8());
    UserDefaults::resetStandard();
}

TempStation::~TempStation()
{
    for (int i = 0; i < 4; ++i) {
        // A null value means the variable was unset, which differs from set but empty, so it is
        // removed again.
        if (m_saved[i].isNull())
            qunsetenv(kVariables[i]);
        else
            qputenv(kVariables[i], m_saved[i]);
    }
    UserDefaults::resetStandard();
}

QString TempStation::appFolder() const
{
    return m_dir.path() + "/.local/share/Quorvane";
}

QString TempStation::path(const QString& relative) const
{
    const QString full = m_dir.path() + "/" + relative;
    // Creates the parent folders only; the file itself is left to the caller.
    QDir().mkpath(QFileInfo(full).absolutePath());
    return full;
}

} // namespace quorvane::test
