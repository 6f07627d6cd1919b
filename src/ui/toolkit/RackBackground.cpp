/*
 * Paints three layers in order, each over the whole area: the vertical gradient, the optional
 * streaks and the light. The static paint() does all the work, so the widget and other painters
 * get the same look.
 */
#include "ui/toolkit/RackBackground.h"

#include "ui/toolkit/BrushedTile.h"
#include "ui/toolkit/Rack.h"

#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>

namespace quorvane {

RackBackground::RackBackground(QWidget* parent) : QWidget(parent)
{
    // Qt does not clear the widget before painting, so paint() has to cover the full rectangle.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void RackBackground::paint(QPainter& painter, const QRectF& area)
{
    const SkinPalette& skin = Rack::current();
    QLinearGradient steel(area.topLeft(), area.bottomLeft());
    steel.setColorAt(0, skin.steel1);
    steel.setColorAt(1, skin.steel0);
    painter.fillRect(area, steel);
    if (skin.brushed) {
        // The clear tile carries only the streaks; half opacity lays them over the gradient.
        painter.save();
        painter.setOpacity(0.5);
        // Anchors the tile to the area's corner, wherever the area lies in the painter's
        // coordinates.
        painter.setBrushOrigin(area.topLeft());
        painter.fillRect(area, QBrush(BrushedTile::image(Qt::transparent)));
        painter.restore();
    }
    QRadialGradient light(QPointF(area.center().x(), area.top()), 900);
    light.setColorAt(0, QColor::fromRgbF(1, 1, 1, 0.03));
    light.setColorAt(1, Qt::transparent);
    painter.fillRect(area, light);
}

void RackBackground::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paint(painter, rect());
}

} // namespace quorvane
