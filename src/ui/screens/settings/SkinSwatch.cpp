/*
 * Paints six colour squares side by side, clipped to a rounded strip with a faint outline, from
 * its own copy of the palette.
 */
#include "ui/screens/settings/SkinSwatch.h"

#include <QPainter>
#include <QPainterPath>

namespace quorvane {

SkinSwatch::SkinSwatch(const SkinPalette& palette, QWidget* parent) : QWidget(parent), m_palette(palette)
{
    setFixedSize(sizeHint());
}

void SkinSwatch::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    // The half-pixel inset keeps the one-pixel outline wholly inside the widget.
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
    p.setClipPath(shape);
    const QColor colours[] = {m_palette.steel0, m_palette.steel2, m_palette.amber,
                              m_palette.cyan,   m_palette.green,  m_palette.red};
    for (int i = 0; i < 6; ++i)
        p.fillRect(QRect(i * kSquare, 0, kSquare, kSquare), colours[i]);
    // With the clip still on, the outer half of the outline would be cut away.
    p.setClipping(false);
    p.setPen(QPen(QColor(255, 255, 255, 38), 1));
    p.drawPath(shape);
}

} // namespace quorvane
