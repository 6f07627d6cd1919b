#pragma once

#include <QColor>
#include <QImage>

namespace quorvane {

/// The brushed-metal tile: a 384 × 16 strip of the tint crossed by faint one-point vertical
/// streaks from a fixed xorshift sequence, so every run draws the same metal. One tile per
/// tint is made and kept for the whole run; surfaces tile it, never stretch it. Main thread.
class BrushedTile {
public:
    static constexpr int kWidth = 384;
    static constexpr int kHeight = 16;

    /// The cached tile for `tint`; equal tints give the same image (equal cacheKey()).
    static const QImage& image(const QColor& tint);
    /// Draws the tile's content into `painter` over the tile's bounds.
    static void draw(QPainter& painter, const QColor& tint);
};

} // namespace quorvane
