#pragma once

#include <QColor>
#include <QFont>
#include <QString>

class QHBoxLayout;
class QLabel;
class QPushButton;
class QWidget;

namespace quorvane {

/// The small pieces of text, line and key the studio's panels are made of.
namespace StudioLabels {

/// A plain-text label in `font` and `ink`.
QLabel* text(const QString& text, const QFont& font, const QColor& ink);
/// Re-inks a label (a status line that turns red while recording).
void setInk(QLabel* label, const QColor& ink);
/// A one-point line in the skin's hairline colour, across (horizontal) or 18 points high.
QWidget* hairline(bool horizontal = true);
/// A menu item's or tool button's text for `text`, whose "&" is shown, not read as a mnemonic.
QString literal(QString text);
/// A row on `owner` without margins.
QHBoxLayout* row(QWidget* owner, int spacing);
/// A push key in the rack look.
QPushButton* key(const QString& text, const QColor& accent, bool prominent);

} // namespace StudioLabels

} // namespace quorvane
