/*
 * Saves pictures of widgets for the toolkit tests when an environment variable names a folder, and
 * resets the defaults and palette between tests. expectScreenshot builds on saveScreenshot and
 * takes its null image as failure, so it also fails in a run that writes no pictures.
 */
#include "Screenshots.h"

#include "core/UserDefaults.h"
#include "ui/toolkit/Rack.h"

#include <QCoreApplication>
#include <QDir>
#include <QPixmap>
#include <QWidget>

#include <gtest/gtest.h>

namespace quorvane::test {

bool screenshotsWanted()
{
    return !qEnvironmentVariableIsEmpty("QUORVANE_SCREENSHOTS");
}

QImage saveScreenshot(QWidget& widget, const QString& name)
{
    if (!screenshotsWanted())
        return {};
    const QString folder = qEnvironmentVariable("QUORVANE_SCREENSHOTS");
    QDir().mkpath(folder);
    // Layouts and polish asked for by the last changes are done before the picture is taken.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    const QImage picture = widget.grab().toImage();
    if (!picture.save(folder + QLatin1Char('/') + name + QStringLiteral(".png")))
        return {};
    return picture;
}

void expectScreenshot(QWidget& widget, const QString& name)
{
    const QImage picture = saveScreenshot(widget, name);
    ASSERT_FALSE(picture.isNull()) << "no picture written for " << name.toStdString();
    // The grabbed picture is in device pixels, so a 100-point widget at ratio 2 gives 200.
    EXPECT_EQ(picture.size(), widget.size() * widget.devicePixelRatio());
    // Dropping alpha leaves the colour alone to be compared.
    const QImage plain = picture.convertToFormat(QImage::Format_RGB32);
    const QRgb first = plain.pixel(0, 0);
    bool drawn = false;
    for (int y = 0; y < plain.height() && !drawn; ++y)
        for (int x = 0; x < plain.width() && !drawn; ++x)
            drawn = plain.pixel(x, y) != first;
    EXPECT_TRUE(drawn) << name.toStdString() << " is one colour";
}

void resetSkin()
{
    UserDefaults::resetStandard();
    // Comes after the store's reset, so the next palette is read from the new store.
    Rack::reset();
}

} // namespace quorvane::test
