/*
 * Builds the small widgets that the settings panels share, a wrapping caption and a one-pixel
 * divider, and colours them through their palettes with the skin read once, at the call.
 */
#include "ui/screens/settings/SettingsText.h"

#include "ui/toolkit/Rack.h"
#include "ui/toolkit/RackFonts.h"

#include <QLabel>

namespace quorvane {

void setTextColor(QLabel* label, const QColor& color)
{
    QPalette colours = label->palette();
    colours.setColor(QPalette::WindowText, color);
    label->setPalette(colours);
}

QLabel* settingsCaption(const QString& text, QWidget* parent, qreal opacity)
{
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setFont(RackFonts::system(11, QFont::Normal));
    QColor dim = Rack::current().textDim;
    // Scales the skin's own alpha instead of replacing it: a textDim at alpha 0.8 with opacity 0.5
    // ends at 0.4.
    dim.setAlphaF(dim.alphaF() * opacity);
    setTextColor(label, dim);
    return label;
}

QWidget* settingsDivider(QWidget* parent)
{
    auto* line = new QWidget(parent);
    line->setFixedHeight(1);
    line->setAutoFillBackground(true);
    QPalette colours = line->palette();
    colours.setColor(QPalette::Window, Rack::current().hairline);
    line->setPalette(colours);
    return line;
}

} // namespace quorvane
