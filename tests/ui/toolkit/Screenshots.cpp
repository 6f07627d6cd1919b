#include "Screenshots.h"

#include "core/UserDefaults.h"
#include "ui/toolkit/Rack.h"

#include <QDir>
#include <QPixmap>
#include <QWidget>

namespace quorvane::test {

void saveScreenshot(QWidget& widget, const QString& name)
{
    const QString folder = qEnvironmentVariable("QUORVANE_SCREENSHOTS");
    if (folder.isEmpty())
        return;
    QDir().mkpath(folder);
    widget.grab().save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
}

void resetSkin()
{
    UserDefaults::resetStandard();
    Rack::reset();
}

} // namespace quorvane::test
