/*
 * Draws a vertical level meter as a stack of segments. setLevel() stores the level and asks for a
 * repaint; paintEvent() then hands the stored state to the static paint(), which works on any
 * painter and area given to it.
 */
#include "ui/toolkit/VMeter.h"

#include "ui/toolkit/Rack.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace quorvane {

VMeter::VMeter(int segments, QWidget* parent) : QWidget(parent), m_segments(std::max(0, segments)) {}

void VMeter::setLevel(float level)
{
    if (level == m_level)
        return;
    m_level = level;
    update();
}

int VMeter::litCount(float level, int segments)
{
    // NaN is caught first: std::clamp would pass it on, and converting it to int is undefined.
    const float limited = std::isnan(level) ? 0.f : std::clamp(level, 0.f, 1.f);
    return int(limited * segments);
}

QColor VMeter::segmentColor(int index, int segments, const SkinPalette& skin)
{
    // The segment's lower edge decides: of 28, index 21 (0.75) is the first amber and 26 (0.93)
    // the first red.
    const double share = double(index) / segments;
    return share > 0.9 ? skin.red : share > 0.72 ? skin.amber : skin.green;
}

void VMeter::paint(QPainter& painter, const QRectF& area, float level, int n)
{
    const SkinPalette& skin = Rack::current();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(area, 1.5, 1.5);
    painter.setClipPath(shape, Qt::IntersectClip);
    painter.fillRect(area, QColor::fromRgbF(0, 0, 0, 0.6));
    const int lit = litCount(level, n);
    const qreal h = area.height();
    // The gaps are one unit each: 28 segments in a height of 139 share 139 - 27 = 112, so each is
    // 4 high.
    const qreal s = n > 0 ? (h - (n - 1)) / n : 0;
    for (int i = 0; i < n; ++i) {
        QColor c = segmentColor(i, n, skin);
        c.setAlphaF(i < lit ? 1 : 0.13);
        painter.fillRect(
            QRectF(area.left(), area.top() + h - (i + 1) * s - i, area.width(), std::max<qreal>(s, 0.5)), c);
    }
    painter.restore();
}

void VMeter::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paint(painter, rect(), m_level, m_segments);
}

} // namespace quorvane
