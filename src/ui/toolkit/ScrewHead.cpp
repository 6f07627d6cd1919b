/*
 * Paints one screw head from the current skin's colour, leaving the painter's state as it was.
 */
#include "ui/toolkit/ScrewHead.h"

#include "ui/toolkit/Rack.h"

#include <QPainter>
#include <QRadialGradient>

namespace quorvane {

void ScrewHead::paint(QPainter& painter, QPointF topLeft, qreal size)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box(topLeft, QSizeF(size, size));
    QColor head = Rack::current().screw;
    head.setAlphaF(0.95);
    // Centred on the top-left corner, so light seems to fall from there.
    QRadialGradient gradient(box.topLeft(), size);
    gradient.setColorAt(0, head);
    gradient.setColorAt(1, QColor::fromRgbF(0, 0, 0, 0.9));
    painter.setBrush(gradient);
    painter.setPen(QPen(QColor::fromRgbF(0, 0, 0, 0.6), 0.6));
    painter.drawEllipse(box);
    painter.translate(box.center());
    painter.rotate(38);
    // The origin is now the screw's centre; at size 20 the slot is 14.4 by 2.8.
    painter.fillRect(QRectF(-0.36 * size, -0.07 * size, 0.72 * size, 0.14 * size),
                     QColor::fromRgbF(0, 0, 0, 0.55));
    painter.restore();
}

} // namespace quorvane
