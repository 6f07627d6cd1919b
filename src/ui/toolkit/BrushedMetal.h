#pragma once

#include <QColor>
#include <QRectF>

class QPainter;

namespace quorvane {

/// Fills an area with the skin's metal: the brushed tile repeated under a brushed skin,
/// otherwise a plain gradient from the tint to the tint at 92 % opacity.
class BrushedMetal {
public:
    static void paint(QPainter& painter, const QRectF& area, const QColor& tint);
};

} // namespace quorvane
