/*
 * Builds fonts through one helper that fixes family, size, weight and fallback style; the label
 * functions first consult the skin in force, so a font made before a skin change keeps the old
 * choice.
 */
#include "ui/toolkit/RackFonts.h"

#include "ui/toolkit/Rack.h"

#include <QGuiApplication>
#include <QScreen>

namespace quorvane {

namespace {

QFont make(const QString& family, qreal size, QFont::Weight weight)
{
    QFont font(family);
    // Points here are device-independent pixels; Qt's point sizes follow the screen's dpi.
    const QScreen* screen = QGuiApplication::primaryScreen();
    // At 96 dpi a size of 12 becomes 9 points, which Qt renders 12 pixels high.
    font.setPointSizeF(size * 72.0 / (screen ? screen->logicalDotsPerInchY() : 96.0));
    font.setWeight(weight);
    font.setStyleHint(family.contains(QLatin1String("Mono")) ? QFont::Monospace : QFont::SansSerif);
    return font;
}

} // namespace

QFont RackFonts::label(qreal size, QFont::Weight weight)
{
    return Rack::current().monoLabels ? mono(size, weight) : system(size + 0.5, weight);
}

qreal RackFonts::labelSize(qreal size)
{
    // Must keep the same rule as label(), or measured sizes drift from drawn ones.
    return Rack::current().monoLabels ? size : size + 0.5;
}

QFont RackFonts::system(qreal size, QFont::Weight weight)
{
    return make(QStringLiteral("DejaVu Sans"), size, weight);
}

QFont RackFonts::mono(qreal size, QFont::Weight weight)
{
    return make(QStringLiteral("DejaVu Sans Mono"), size, weight);
}

} // namespace quorvane
