#pragma once

#include <QColor>
#include <QString>

class QCheckBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace quorvane::formrows {

/// The streaming panels' shared pieces: a label of the 110-point label column in the dim
/// text colour, captions, toggles and keys in the rack's looks.
QLabel* labelCell(const QString& text, QWidget* parent);
/// A wrapping caption in the caption size, in `color` at `opacity`.
QLabel* caption(const QString& text, QColor color, QWidget* parent, qreal opacity = 1);
QCheckBox* toggle(const QString& text, const QColor& accent, QWidget* parent);
QPushButton* button(const QString& text, const QColor& accent, QWidget* parent, bool prominent = false);
QLineEdit* field(const QString& placeholder, QWidget* parent);
void setTextColor(QWidget* widget, QColor color);
/// A grid of label and control columns, 12 points apart, rows 8 apart.
QGridLayout* grid();
/// Shows `text` unless the operator is typing in the field.
void showText(QLineEdit* field, const QString& text);
/// Shows `on` without sending the toggle's signals.
void showFlag(QCheckBox* box, bool on);

} // namespace quorvane::formrows
