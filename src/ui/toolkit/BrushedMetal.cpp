/*
 * Lays a skin-dependent metal surface into a rectangle by one of two routes: a repeated streaked
 * image or a vertical gradient.
 */
#include "ui/toolkit/BrushedMetal.h"

#include "ui/toolkit/BrushedTile.h"
#include "ui/toolkit/Rack.h"

#include <QLinearGradient>
#include <QPainter>

namespace quorvane {

void BrushedMetal::paint(QPainter& painter, const QRectF& area, const QColor& tint)
{
    if (Rack::current().brushed) {
        painter.save();
        // A texture brush repeats from the brush origin, so this ties the pattern to the area's
        // corner and not to the painter's own origin.
        painter.setBrushOrigin(area.topLeft());
        painter.fillRect(area, QBrush(BrushedTile::image(tint)));
        painter.restore();
        return;
    }
    QColor bottom = tint;
    bottom.setAlphaF(tint.alphaF() * 0.92);
    QLinearGradient gradient(area.topLeft(), area.bottomLeft());
    gradient.setColorAt(0, tint);
    gradient.setColorAt(1, bottom);
    painter.fillRect(area, gradient);
}

} // namespace quorvane
