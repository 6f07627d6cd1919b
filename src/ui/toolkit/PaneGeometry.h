#pragma once

#include <QRect>
#include <QRectF>

#include <cmath>

namespace quorvane {

/// A pane's frame in whole pixels, rounding its edges rather than its size, so panes that
/// share an edge in points still share it on screen.
inline QRect snappedFrame(const QRectF& frame)
{
    const int left = int(std::lround(frame.left()));
    const int top = int(std::lround(frame.top()));
    return QRect(left, top, int(std::lround(frame.right())) - left, int(std::lround(frame.bottom())) - top);
}

} // namespace quorvane
