#pragma once

#include <QColor>
#include <QString>

class QLabel;
class QWidget;

namespace quorvane {

/// The settings screen's two kinds of plain text: a caption that wraps over as many lines
/// as it needs, and a hairline divider between groups. Both take the skin in force.
QLabel* settingsCaption(const QString& text, QWidget* parent, qreal opacity = 1.0);
QWidget* settingsDivider(QWidget* parent);
/// Colours a label's text.
void setTextColor(QLabel* label, const QColor& color);

} // namespace quorvane
