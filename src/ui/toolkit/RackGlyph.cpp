/*
 * Draws small icons as vector strokes and fills in a single colour, on a grid of 16 units that is
 * scaled to fit the target box. The pixmap function prepares a transparent, screen-density surface
 * and hands it to the paint function, which can also draw straight into a caller's painter.
 * Painting sets up a shared round-ended pen and an empty brush, then branches on the kind; helpers
 * take their colour from that pen or as an argument. The caller's painter state is saved before
 * and restored after.
 */
#include "ui/toolkit/RackGlyph.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace quorvane {

namespace {

// The head centre is given in scaled coordinates while `u` sizes the note around it, so a caller
// can shrink the note without moving it. The stem starts 2 units right of the centre, just inside
// the head's 2.2-unit half width, so the two join.
void note(QPainter& p, QPointF head, qreal u)
{
    p.setBrush(p.pen().color());
    p.drawEllipse(QRectF(head.x() - 2.2 * u, head.y() - 1.6 * u, 4.4 * u, 3.2 * u));
    p.drawLine(QPointF(head.x() + 2 * u, head.y()), QPointF(head.x() + 2 * u, head.y() - 9 * u));
    p.drawLine(QPointF(head.x() + 2 * u, head.y() - 9 * u), QPointF(head.x() + 5 * u, head.y() - 7 * u));
}

void mic(QPainter& p, qreal u)
{
    p.drawRoundedRect(QRectF(5 * u, 1 * u, 6 * u, 9 * u), 3 * u, 3 * u);
    // Qt counts arc angles in sixteenths of a degree, counter-clockwise from the right. Starting
    // at 180 degrees and sweeping 180 gives the lower half, a cradle whose lowest point at y = 13
    // meets the stem.
    p.drawArc(QRectF(3 * u, 4 * u, 10 * u, 9 * u), 180 * 16, 180 * 16);
    p.drawLine(QPointF(8 * u, 13 * u), QPointF(8 * u, 15 * u));
    p.drawLine(QPointF(5.5 * u, 15 * u), QPointF(10.5 * u, 15 * u));
}

/// Fills `shape` less the stroke of `cut`, so whatever is behind shows through the cut.
void fillCut(QPainter& p, const QPainterPath& shape, const QPainterPath& cut, qreal width,
             const QColor& color)
{
    QPainterPathStroker stroker;
    stroker.setWidth(width);
    stroker.setCapStyle(Qt::RoundCap);
    stroker.setJoinStyle(Qt::RoundJoin);
    // The cut must become an outline before it can be subtracted, since a bare line has no area.
    // Filling without the pen also keeps the cut at its given width.
    p.fillPath(shape.subtracted(stroker.createStroke(cut)), color);
}

/// An arrow head at `tip`, pointing along the angle `degrees` (0 = right, 90 = down).
void arrowHead(QPainter& p, QPointF tip, qreal degrees, qreal u)
{
    // With y growing downwards, angles here run clockwise, the reverse of drawArc. For a tip at
    // (8, 1) and 270 degrees, `back` is (0, -3) and `side` is (2.5, 0), so the base corners land
    // at (10.5, 4) and (5.5, 4) and the head points up.
    const qreal a = degrees * M_PI / 180;
    const QPointF back(std::cos(a) * 3 * u, std::sin(a) * 3 * u);
    const QPointF side(-std::sin(a) * 2.5 * u, std::cos(a) * 2.5 * u);
    p.setBrush(p.pen().color());
    p.drawPolygon(QPolygonF({tip, tip - back + side, tip - back - side}));
    // Leaves the brush empty again, so closed shapes drawn afterwards stay outlines.
    p.setBrush(Qt::NoBrush);
}

/// A plus centred at `c`, `r` units to each side.
void plusAt(QPainter& p, QPointF c, qreal r, qreal u)
{
    // The centre is already scaled, but `r` is in grid units and is scaled here.
    p.drawLine(c - QPointF(0, r * u), c + QPointF(0, r * u));
    p.drawLine(c - QPointF(r * u, 0), c + QPointF(r * u, 0));
}

} // namespace

QPixmap RackGlyph::pixmap(Kind kind, const QColor& color, int side)
{
    const qreal dpr = qApp ? qApp->devicePixelRatio() : 1;
    // `side` is in logical pixels: 16 at a ratio of 2 allocates 32 by 32. Setting the ratio before
    // the painter opens lets the drawing below keep using 16.
    QPixmap out(QSize(side, side) * dpr);
    out.setDevicePixelRatio(dpr);
    out.fill(Qt::transparent);
    QPainter painter(&out);
    paint(painter, QRectF(0, 0, side, side), kind, color);
    return out;
}

void RackGlyph::paint(QPainter& painter, const QRectF& box, Kind kind, const QColor& color)
{
    // Returns before the painter is touched, so no state needs restoring.
    if (kind == Kind::none)
        return;
    // Drawn on a 16-unit grid, scaled into the box's square.
    const qreal side = std::min(box.width(), box.height());
    // The smaller side sets the scale and the drawing is centred: a 32 by 24 box gives a side of
    // 24, a unit of 1.5 and a shift of 4 to the right.
    const qreal u = side / 16;
    QPainter& p = painter;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(box.center().x() - side / 2, box.center().y() - side / 2);
    // The width floor takes effect when the side is below about 10.7, where 1.5 units would be
    // thinner than one pixel.
    p.setPen(QPen(color, std::max(1.0, 1.5 * u), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    switch (kind) {
    case Kind::none:
        break;
    case Kind::play: {
        QPolygonF t({QPointF(4 * u, 2 * u), QPointF(13 * u, 8 * u), QPointF(4 * u, 14 * u)});
        p.setBrush(color);
        p.drawPolygon(t);
        break;
    }
    case Kind::stop:
        p.setBrush(color);
        p.drawRoundedRect(QRectF(3 * u, 3 * u, 10 * u, 10 * u), u, u);
        break;
    case Kind::forward: {
        p.setBrush(color);
        p.drawPolygon(QPolygonF({QPointF(1 * u, 3 * u), QPointF(8 * u, 8 * u), QPointF(1 * u, 13 * u)}));
        // Starts at x = 8, where the first triangle's tip ends, so the two touch.
        p.drawPolygon(QPolygonF({QPointF(8 * u, 3 * u), QPointF(15 * u, 8 * u), QPointF(8 * u, 13 * u)}));
        break;
    }
    case Kind::mic:
        mic(p, u);
        break;
    case Kind::micSlash:
        mic(p, u);
        p.drawLine(QPointF(2 * u, 2 * u), QPointF(14 * u, 14 * u));
        break;
    case Kind::headphones:
        // The upper half circle ends at y = 8, exactly where the ear cups begin.
        p.drawArc(QRectF(2 * u, 2 * u, 12 * u, 12 * u), 0, 180 * 16);
        p.setBrush(color);
        p.drawRoundedRect(QRectF(1.5 * u, 8 * u, 3 * u, 6 * u), u, u);
        p.drawRoundedRect(QRectF(11.5 * u, 8 * u, 3 * u, 6 * u), u, u);
        break;
    case Kind::clock:
        p.drawEllipse(QRectF(1.5 * u, 1.5 * u, 13 * u, 13 * u));
        p.drawLine(QPointF(8 * u, 8 * u), QPointF(8 * u, 4 * u));
        p.drawLine(QPointF(8 * u, 8 * u), QPointF(11 * u, 9.5 * u));
        break;
    case Kind::bolt:
        p.setBrush(color);
        p.drawPolygon(
            QPolygonF({QPointF(9 * u, 1 * u), QPointF(3 * u, 9 * u), QPointF(7.5 * u, 9 * u),
                       QPointF(6 * u, 15 * u), QPointF(13 * u, 6.5 * u), QPointF(8.5 * u, 6.5 * u)}));
        break;
    case Kind::grip:
        for (qreal y : {5.0, 8.0, 11.0})
            p.drawLine(QPointF(3 * u, y * u), QPointF(13 * u, y * u));
        break;
    case Kind::list:
        for (qreal y : {4.0, 8.0, 12.0}) {
            // A point takes the pen's width and round cap, so it shows as a dot.
            p.drawPoint(QPointF(2.5 * u, y * u));
            p.drawLine(QPointF(5.5 * u, y * u), QPointF(14 * u, y * u));
        }
        break;
    case Kind::note:
        note(p, QPointF(6 * u, 12.5 * u), u);
        break;
    case Kind::noteList:
        // At 0.8 scale the flag ends at x = 8, clear of the lines that start at 10.
        note(p, QPointF(4 * u, 12.5 * u), u * 0.8);
        for (qreal y : {4.0, 8.0, 12.0})
            p.drawLine(QPointF(10 * u, y * u), QPointF(15 * u, y * u));
        break;
    case Kind::gear: {
        const QPointF c(8 * u, 8 * u);
        for (int i = 0; i < 8; ++i) {
            const qreal a = i * M_PI / 4;
            // Eight teeth, 45 degrees apart, run from the body's radius of 5 out to 7; half the
            // pen's width still fits within the 8-unit half grid.
            p.drawLine(c + QPointF(std::cos(a), std::sin(a)) * 5 * u,
                       c + QPointF(std::cos(a), std::sin(a)) * 7 * u);
        }
        p.drawEllipse(c, 5 * u, 5 * u);
        p.drawEllipse(c, 2 * u, 2 * u);
        break;
    }
    case Kind::calendar:
        p.drawRoundedRect(QRectF(2 * u, 3 * u, 12 * u, 11 * u), 1.5 * u, 1.5 * u);
        p.drawLine(QPointF(2 * u, 6.5 * u), QPointF(14 * u, 6.5 * u));
        p.drawLine(QPointF(5 * u, 1.5 * u), QPointF(5 * u, 4 * u));
        p.drawLine(QPointF(11 * u, 1.5 * u), QPointF(11 * u, 4 * u));
        break;
    case Kind::radioWaves:
        p.setBrush(color);
        p.drawEllipse(QPointF(8 * u, 8 * u), 1.5 * u, 1.5 * u);
        p.setBrush(Qt::NoBrush);
        for (qreal r : {4.0, 7.0}) {
            // Starting at -45 and sweeping 90 degrees centres this arc on the right; the next,
            // from 135, mirrors it on the left.
            p.drawArc(QRectF((8 - r) * u, (8 - r) * u, 2 * r * u, 2 * r * u), -45 * 16, 90 * 16);
            p.drawArc(QRectF((8 - r) * u, (8 - r) * u, 2 * r * u, 2 * r * u), 135 * 16, 90 * 16);
        }
        break;
    case Kind::antenna:
        p.drawLine(QPointF(8 * u, 6 * u), QPointF(4 * u, 15 * u));
        p.drawLine(QPointF(8 * u, 6 * u), QPointF(12 * u, 15 * u));
        p.drawLine(QPointF(5.5 * u, 11.5 * u), QPointF(10.5 * u, 11.5 * u));
        // The arc shares its centre (8, 6) with the top of the mast, and 30 to 150 degrees keeps
        // it symmetric above.
        p.drawArc(QRectF(4 * u, 2 * u, 8 * u, 8 * u), 30 * 16, 120 * 16);
        break;
    case Kind::sliders:
        for (int i = 0; i < 3; ++i) {
            const qreal x = (3.5 + 4.5 * i) * u;
            p.drawLine(QPointF(x, 2 * u), QPointF(x, 14 * u));
            // Knob heights for the left, middle and right tracks are 10, 5 and 8, so they sit
            // unevenly.
            const qreal y = (i == 1 ? 5 : i == 0 ? 10 : 8) * u;
            p.setBrush(color);
            p.drawRect(QRectF(x - 1.6 * u, y - u, 3.2 * u, 2 * u));
        }
        break;
    case Kind::plus:
        p.drawLine(QPointF(8 * u, 3 * u), QPointF(8 * u, 13 * u));
        p.drawLine(QPointF(3 * u, 8 * u), QPointF(13 * u, 8 * u));
        break;
    case Kind::trash:
        p.drawLine(QPointF(2.5 * u, 4 * u), QPointF(13.5 * u, 4 * u));
        p.drawLine(QPointF(6.5 * u, 2 * u), QPointF(9.5 * u, 2 * u));
        p.drawRoundedRect(QRectF(4 * u, 4 * u, 8 * u, 10 * u), u, u);
        p.drawLine(QPointF(6.8 * u, 6.5 * u), QPointF(6.8 * u, 11.5 * u));
        p.drawLine(QPointF(9.2 * u, 6.5 * u), QPointF(9.2 * u, 11.5 * u));
        break;
    case Kind::xmarkCircle: {
        // The X is cut out of the disc, so whatever is behind shows through it.
        QPainterPath disc;
        disc.addEllipse(QRectF(1 * u, 1 * u, 14 * u, 14 * u));
        QPainterPath cross;
        cross.moveTo(5.2 * u, 5.2 * u);
        cross.lineTo(10.8 * u, 10.8 * u);
        cross.moveTo(10.8 * u, 5.2 * u);
        cross.lineTo(5.2 * u, 10.8 * u);
        fillCut(p, disc, cross, 1.8 * u, color);
        break;
    }
    case Kind::pianoKeys: {
        const QRectF keys(1.5 * u, 2.5 * u, 13 * u, 11 * u);
        p.drawRoundedRect(keys, u, u);
        for (int i = 1; i < 4; ++i)
            p.drawLine(QPointF(keys.left() + i * keys.width() / 4, 8 * u),
                       QPointF(keys.left() + i * keys.width() / 4, keys.bottom()));
        p.setBrush(color);
        for (int i = 1; i < 4; ++i) {
            // Key boundaries fall at x = 4.75, 8 and 11.25. The black keys end at y = 8, where the
            // separators drawn above begin.
            const qreal x = keys.left() + i * keys.width() / 4;
            p.drawRect(QRectF(x - 1.1 * u, keys.top(), 2.2 * u, 5.5 * u));
        }
        break;
    }
    case Kind::record:
        p.drawEllipse(QPointF(8 * u, 8 * u), 6.5 * u, 6.5 * u);
        p.setBrush(color);
        p.drawEllipse(QPointF(8 * u, 8 * u), 3.5 * u, 3.5 * u);
        break;
    case Kind::warning: {
        QPainterPath triangle;
        triangle.moveTo(8 * u, 1.5 * u);
        triangle.lineTo(15 * u, 14 * u);
        triangle.lineTo(1 * u, 14 * u);
        triangle.closeSubpath();
        QPainterPath mark;
        mark.moveTo(8 * u, 5.8 * u);
        mark.lineTo(8 * u, 9.4 * u);
        mark.moveTo(8 * u, 11.8 * u);
        // A segment of 0.1 with round caps at width 1.8 cuts a nearly round dot.
        mark.lineTo(8 * u, 11.9 * u);
        fillCut(p, triangle, mark, 1.8 * u, color);
        break;
    }
    case Kind::checkmark: {
        QPainterPath disc;
        disc.addEllipse(QRectF(1 * u, 1 * u, 14 * u, 14 * u));
        QPainterPath tick;
        tick.moveTo(4.8 * u, 8.3 * u);
        tick.lineTo(7.2 * u, 10.7 * u);
        tick.lineTo(11.3 * u, 5.6 * u);
        fillCut(p, disc, tick, 1.8 * u, color);
        break;
    }
    case Kind::refresh:
        // Round from the top, clockwise, to just short of closing.
        p.drawArc(QRectF(2.5 * u, 2.5 * u, 11 * u, 11 * u), 60 * 16, -300 * 16);
        arrowHead(p, QPointF(10.9 * u, 3.4 * u), 10, u);
        break;
    case Kind::cycle:
        p.drawArc(QRectF(2.5 * u, 2.5 * u, 11 * u, 11 * u), 20 * 16, 140 * 16);
        p.drawArc(QRectF(2.5 * u, 2.5 * u, 11 * u, 11 * u), 200 * 16, 140 * 16);
        // Each arc leaves a 40-degree gap at the sides. This head points down on the right and the
        // next points up on the left, so both turn clockwise.
        arrowHead(p, QPointF(13.2 * u, 6.4 * u), 100, u);
        arrowHead(p, QPointF(2.8 * u, 9.6 * u), 280, u);
        break;
    case Kind::eye: {
        QPainterPath lids;
        lids.moveTo(1 * u, 8 * u);
        // A quadratic curve reaches halfway to its control point, so the lids peak at y = 4.5 and
        // 11.5, leaving room around the pupil.
        lids.quadTo(8 * u, 1 * u, 15 * u, 8 * u);
        lids.quadTo(8 * u, 15 * u, 1 * u, 8 * u);
        p.drawPath(lids);
        p.setBrush(color);
        p.drawEllipse(QPointF(8 * u, 8 * u), 2.2 * u, 2.2 * u);
        break;
    }
    case Kind::documentPlus: {
        QPainterPath page;
        // The outline stays open at the lower right, from (9.5, 14.5) round to (12.5, 8), to make
        // room for the plus.
        page.moveTo(9.5 * u, 14.5 * u);
        page.lineTo(3 * u, 14.5 * u);
        page.lineTo(3 * u, 1.5 * u);
        page.lineTo(9 * u, 1.5 * u);
        page.lineTo(12.5 * u, 5 * u);
        page.lineTo(12.5 * u, 8 * u);
        p.drawPath(page);
        plusAt(p, QPointF(12.5 * u, 12 * u), 2.5, u);
        break;
    }
    case Kind::folderPlus: {
        QPainterPath folder;
        folder.moveTo(9 * u, 13.5 * u);
        folder.lineTo(1.5 * u, 13.5 * u);
        folder.lineTo(1.5 * u, 3 * u);
        folder.lineTo(6 * u, 3 * u);
        folder.lineTo(7.5 * u, 5 * u);
        folder.lineTo(14.5 * u, 5 * u);
        folder.lineTo(14.5 * u, 8 * u);
        p.drawPath(folder);
        plusAt(p, QPointF(12.5 * u, 12 * u), 2.5, u);
        break;
    }
    case Kind::share:
        p.drawPolyline(
            QPolygonF({QPointF(5.5 * u, 6.5 * u), QPointF(3 * u, 6.5 * u), QPointF(3 * u, 14.5 * u),
                       QPointF(13 * u, 14.5 * u), QPointF(13 * u, 6.5 * u), QPointF(10.5 * u, 6.5 * u)}));
        p.drawLine(QPointF(8 * u, 10 * u), QPointF(8 * u, 3 * u));
        // The shaft stops at y = 3, inside the head, whose base is at y = 4, so the line cannot
        // blunt the tip.
        arrowHead(p, QPointF(8 * u, 1 * u), 270, u);
        break;
    case Kind::minusCircle:
        p.drawEllipse(QPointF(8 * u, 8 * u), 6.5 * u, 6.5 * u);
        p.drawLine(QPointF(5 * u, 8 * u), QPointF(11 * u, 8 * u));
        break;
    case Kind::plusSquares:
        p.drawPolyline(
            QPolygonF({QPointF(3.5 * u, 10.5 * u), QPointF(1.5 * u, 10.5 * u), QPointF(1.5 * u, 1.5 * u),
                       QPointF(10.5 * u, 1.5 * u), QPointF(10.5 * u, 3.5 * u)}));
        // The rear square's open ends stop at 3.5, leaving 1.5 units before this front square at
        // 5.
        p.drawRoundedRect(QRectF(5 * u, 5 * u, 9.5 * u, 9.5 * u), u, u);
        plusAt(p, QPointF(9.75 * u, 9.75 * u), 2.5, u);
        break;
    case Kind::ellipsisCircle:
        p.drawEllipse(QPointF(8 * u, 8 * u), 6.5 * u, 6.5 * u);
        p.setBrush(color);
        // With the 1.5-unit pen each dot would be 3.7 units wide, more than the 3-unit spacing,
        // and they would merge.
        p.setPen(Qt::NoPen);
        for (qreal x : {5.0, 8.0, 11.0})
            p.drawEllipse(QPointF(x * u, 8 * u), 1.1 * u, 1.1 * u);
        break;
    }
    p.restore();
}

} // namespace quorvane
