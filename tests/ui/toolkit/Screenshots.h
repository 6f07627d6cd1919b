#pragma once

#include <QImage>
#include <QString>

class QWidget;

namespace quorvane::test {

/// Whether this run writes pictures ($QUORVANE_SCREENSHOTS is set, as `make screenshots`
/// does). Tests that exist only to make a picture skip otherwise, so they do not count as
/// checks of the suite.
bool screenshotsWanted();

/// Writes the widget's picture to $QUORVANE_SCREENSHOTS/<name>.png when that is set, once the
/// events waiting are handled, and returns the picture written; does nothing otherwise and
/// returns a null image.
QImage saveScreenshot(QWidget& widget, const QString& name);

/// For a test that exists to make a picture, in a run that writes them: saves the picture and
/// checks that it was written whole, at the widget's size, with something drawn on it (more
/// than one colour).
void expectScreenshot(QWidget& widget, const QString& name);

/// Forgets the palette in force, so the next read takes the fresh station's setting.
void resetSkin();

} // namespace quorvane::test
