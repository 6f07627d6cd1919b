/*
 * Paints a fader knob from back to front: shadow, face, grip lines, outline. All positions follow
 * from the box, and the painter's state is saved and restored around the work, so the caller's pen
 * and hints survive.
 */
#include "ui/toolkit/FaderCap.h"

#include "ui/toolkit/Rack.h"
#include "ui/toolkit/RackGlow.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace quorvane {

void FaderCap::paint(QPainter& painter, const QRectF& box, const QColor&)
{
    const SkinPalette& skin = Rack::current();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(box, 3, 3);
    RackGlow::paint(painter, shape, QColor::fromRgbF(0, 0, 0, 0.55), 3, QPointF(0, 2));
    QColor lowTop = skin.capTop;
    lowTop.setAlphaF(0.85);
    QLinearGradient face(box.topLeft(), box.bottomLeft());
    face.setColorAt(0, skin.capTop);
    face.setColorAt(0.5, skin.capBottom);
    face.setColorAt(1, lowTop);
    painter.fillPath(shape, face);

    // Three dark grips, the centre line, three light grips, 3 points apart, centred.
    const qreal x = box.left() + 4;
    const qreal w = box.width() - 8;
    // Six lines of 1, the centre line of 2 and six gaps of 3 make 26. In a box 40 high the stack
    // starts 7 below the top.
    const qreal stack = 6 * 1 + 2 + 6 * 3;
    qreal y = box.center().y() - stack / 2;
    for (int i = 0; i < 3; ++i, y += 4)
        painter.fillRect(QRectF(x, y, w, 1), QColor::fromRgbF(0, 0, 0, 0.25));
    painter.fillRect(QRectF(x, y, w, 2), skin.capLine);
    // The centre line is 2 high, so the step past it is 5 and not 4, which keeps the gap at 3.
    y += 5;
    for (int i = 0; i < 3; ++i, y += 4)
        painter.fillRect(QRectF(x, y, w, 1), QColor::fromRgbF(1, 1, 1, 0.25));

    painter.setPen(QPen(QColor::fromRgbF(0, 0, 0, 0.6), 1));
    // Half a point inwards keeps the whole outline inside the box.
    painter.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
    painter.restore();
}

} // namespace quorvane
