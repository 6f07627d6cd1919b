#pragma once

#include <QColor>
#include <QRectF>
#include <QString>

class QPainter;

namespace quorvane {

/// What the rows of the On Air lists share: the shading of a row and the two-line block of
/// a title over its second line, both elided to the room they get.
class OnAirRow {
public:
    /// Fills the row with `color` at `opacity`.
    static void shade(QPainter& painter, const QRectF& row, QColor color, qreal opacity);
    /// The title (14 points, medium) over `second` (12 points, dim), `gap` points apart and
    /// centred as a pair in `block`; one line only when `second` is empty. With `bolt` an
    /// amber bolt stands 6 points before the title.
    static void titleBlock(QPainter& painter, const QRectF& block, const QString& title,
                           const QString& second, qreal gap, bool bolt = false);
};

} // namespace quorvane
