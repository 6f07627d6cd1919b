/*
 * Measures and draws a badge through static functions that share one font, so a widget and a badge
 * painted straight into a row come out the same size.
 */
#include "ui/toolkit/RackBadge.h"

#include "ui/toolkit/RackFonts.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace quorvane {

namespace {

QFont badgeFont()
{
    return RackFonts::label(9, QFont::Bold);
}

} // namespace

RackBadge::RackBadge(const QString& text, const QColor& color, QWidget* parent)
    : QWidget(parent), m_text(text), m_color(color), m_font(badgeFont())
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSizeF RackBadge::naturalSize(const QString& text)
{
    const QFontMetricsF metrics(badgeFont());
    // Leaves 6 points at each side and 2 above and below: text 30 wide and 11 high gives a badge
    // of 42 by 15.
    return {metrics.horizontalAdvance(text) + 12, metrics.height() + 4};
}

QSize RackBadge::sizeHint() const
{
    const QSizeF s = naturalSize(m_text);
    // Rounded up, since a whole-pixel widget smaller than the natural size would cut off the edge.
    return {int(std::ceil(s.width())), int(std::ceil(s.height()))};
}

QSizeF RackBadge::paint(QPainter& painter, QPointF topLeft, const QString& text, const QColor& color)
{
    const QSizeF size = naturalSize(text);
    const QRectF box(topLeft, size);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(box, 4, 4);
    // Intersecting keeps the clip the caller already set, so a badge cannot spill out of it.
    painter.setClipPath(shape, Qt::IntersectClip);
    QColor fill = color;
    fill.setAlphaF(0.16);
    painter.fillPath(shape, fill);
    // Clipped to the shape, only the inner half of the 1-point stroke shows.
    QColor edge = color;
    edge.setAlphaF(0.35);
    painter.setPen(QPen(edge, 1));
    painter.drawPath(shape);
    painter.setFont(badgeFont());
    // The pen still holds the faint edge colour, so the text needs its own.
    painter.setPen(color);
    painter.drawText(box, Qt::AlignCenter | Qt::TextSingleLine, text);
    painter.restore();
    return size;
}

void RackBadge::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paint(painter, QPointF(0, 0), m_text, m_color);
}

} // namespace quorvane
