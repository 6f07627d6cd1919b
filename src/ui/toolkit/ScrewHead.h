#pragma once

#include <QPointF>

class QPainter;

namespace quorvane {

/// A panel screw: a shaded head in the skin's screw colour with a slot at 38 degrees.
class ScrewHead {
public:
    /// Paints a screw of `size` whose square's top-left corner is at `topLeft`.
    static void paint(QPainter& painter, QPointF topLeft, qreal size);
};

} // namespace quorvane
