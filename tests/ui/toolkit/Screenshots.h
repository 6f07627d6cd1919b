#pragma once

#include <QString>

class QWidget;

namespace quorvane::test {

/// Writes the widget's picture to $QUORVANE_SCREENSHOTS/<name>.png when that is set
/// (`make screenshots`); does nothing otherwise.
void saveScreenshot(QWidget& widget, const QString& name);

/// Forgets the palette in force, so the next read takes the fresh station's setting.
void resetSkin();

} // namespace quorvane::test
