#pragma once

#include <QColor>
#include <QImage>
#include <QPainterPath>

class QPainter;

namespace quorvane {

/// Soft shadows and glows as blurred images, made once per shape, colour and radius and
/// then only blitted: lamps, titles and lit keys repaint many times a second and a blur per
/// paint would cost more than the rest of the drawing. Main thread.
class RackGlow {
public:
    /// Paints the shadow of `shape` (in the painter's coordinates) in `color`, blurred by
    /// `radius`, moved by `offset`. Nothing for a radius of 0 or a clear colour.
    static void paint(QPainter& painter, const QPainterPath& shape, const QColor& color, qreal radius,
                      QPointF offset = {});
    /// Paints the glow of a text line drawn at `baseline` in `font`.
    static void paintText(QPainter& painter, const QString& text, const QFont& font, QPointF baseline,
                          const QColor& color, qreal radius);
    /// The blurred image of a shape at the origin, cached; its top-left lies `margin`
    /// above and left of the shape's bounds.
    static const QImage& image(const QPainterPath& shape, const QColor& color, qreal radius, int* margin);
};

} // namespace quorvane
