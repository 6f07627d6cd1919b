#pragma once

#include "ui/toolkit/RackGlyph.h"

#include <QColor>
#include <QFont>
#include <QPixmap>
#include <QString>

#include <initializer_list>

class QComboBox;
class QLabel;
class QPushButton;
class QWidget;

namespace quorvane {

/// The small pieces every scheduling screen is made of, so each looks and behaves the same:
/// plain-text labels in a palette colour, tinted pickers, rack keys and glyph pictures.
namespace ScreenParts {

/// A plain-text label (names and titles never turn into markup) in `color`.
QLabel* label(const QString& text, const QFont& font, const QColor& color, QWidget* parent);
/// The caption text style (10 points).
QFont captionFont();
QLabel* caption(const QString& text, const QColor& color, QWidget* parent);
void setInk(QLabel* label, const QColor& color);
/// A drop-down menu between `minWidth` and `maxWidth` points, tinted (see SchedulingRules).
/// One of a fixed width measures its items once, when first shown: keep it to short lists.
QComboBox* picker(int minWidth, int maxWidth, const char* tint, QWidget* parent);
/// A picker of a fixed width over a list that can be long (the categories): it never
/// measures its items.
QComboBox* longPicker(int width, const char* tint, QWidget* parent);
/// The index of the item whose data is `value` (-1 for none: a stored value no choice
/// offers shows blank and stays stored).
int indexOfData(const QComboBox* box, const QVariant& value);
/// A rack push key.
QPushButton* key(const QString& title, const QColor& accent, bool prominent, QWidget* parent);
/// A glyph drawn `size` points square.
QPixmap glyph(RackGlyph::Kind kind, const QColor& color, int size);
/// The page a screen shows while its list is empty: a faint 34-point glyph over `lines`, all
/// centred in the page's height.
QWidget* emptyPage(RackGlyph::Kind kind, std::initializer_list<QLabel*> lines, QWidget* parent);

} // namespace ScreenParts

} // namespace quorvane
