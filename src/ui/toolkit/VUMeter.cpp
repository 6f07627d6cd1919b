/*
 * Draws a horizontal level meter as a row of segments on a rounded, outlined plate. setLevel()
 * stores the level and asks for a repaint, and paintEvent() works out lit count, colours and
 * widths afresh from it.
 */
#include "ui/toolkit/VUMeter.h"

#include "ui/toolkit/Rack.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace quorvane {

VUMeter::VUMeter(int segments, QWidget* parent) : QWidget(parent), m_segments(std::max(0, segments))
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void VUMeter::setLevel(float level)
{
    if (level == m_level)
        return;
    m_level = level;
    update();
}

int VUMeter::litCount(float level, int segments)
{
    const float limited = std::isnan(level) ? 0.f : std::clamp(level, 0.f, 1.f);
    return int(limited * segments);
}

QColor VUMeter::segmentColor(int index, int segments, const SkinPalette& skin)
{
    // Judged by the segment's left edge: of 24, index 17 (0.71) is the first amber and 22 (0.92)
    // the first red.
    const double share = double(index) / segments;
    return share > 0.88 ? skin.red : share > 0.68 ? skin.amber : skin.green;
}

void VUMeter::paintEvent(QPaintEvent*)
{
    const SkinPalette& skin = Rack::current();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 2, 2);
    painter.fillPath(shape, skin.steel0);
    // The clip ends with the restore() below, before the outline is drawn; otherwise it would cut
    // off the outline's outer half.
    painter.save();
    painter.setClipPath(shape);
    const int n = m_segments;
    const int lit = litCount(m_level, n);
    // Gaps are 2 wide: 24 segments in a width of 160 get (160 - 46) / 24 = 4.75 each.
    const qreal w = (width() - 2.0 * (n - 1)) / std::max(1, n);
    for (int i = 0; i < n; ++i) {
        QColor c = segmentColor(i, n, skin);
        c.setAlphaF(i < lit ? 1 : 0.12);
        painter.fillRect(QRectF(i * (w + 2), 0, std::max<qreal>(w, 1), height()), c);
    }
    painter.restore();
    painter.setPen(QPen(skin.hairline, 1));
    painter.drawPath(shape);
}

} // namespace quorvane
