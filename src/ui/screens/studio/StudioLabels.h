#pragma once

#include <QColor>
#include <QFont>
#include <QString>

class QLabel;
class QWidget;

namespace quorvane {

/// The small pieces of text and line both recorder panels and the production section show.
namespace StudioLabels {

/// A plain-text label in `font` and `ink`.
QLabel* text(const QString& text, const QFont& font, const QColor& ink);
/// Re-inks a label (a status line that turns red while recording).
void setInk(QLabel* label, const QColor& ink);
/// A one-point line in the skin's hairline colour, across (horizontal) or 18 points high.
QWidget* hairline(bool horizontal = true);

} // namespace StudioLabels

} // namespace quorvane
