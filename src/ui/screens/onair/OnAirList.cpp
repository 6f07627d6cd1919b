/*
 * Draws a half-opaque rounded well on the viewport and lets QListView paint its rows over it,
 * which works because the constructor makes the list's own backgrounds see-through.
 */
#include "ui/screens/onair/OnAirList.h"

#include "ui/toolkit/Rack.h"

#include <QPainter>
#include <QPainterPath>

namespace quorvane {

OnAirList::OnAirList(QWidget* parent) : QListView(parent)
{
    setFrameShape(QFrame::NoFrame);
    setUniformItemSizes(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    QPalette p = palette();
    p.setColor(QPalette::Base, Qt::transparent);
    setPalette(p);
}

void OnAirList::paintEvent(QPaintEvent* event)
{
    {
        // The inner scope ends this painter before the base class opens its own, since a paint
        // device takes one active painter at a time.
        QPainter painter(viewport());
        painter.setRenderHint(QPainter::Antialiasing);
        QColor well = Rack::current().steel0;
        well.setAlphaF(0.5);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(viewport()->rect()), 6, 6);
        painter.fillPath(shape, well);
    }
    QListView::paintEvent(event);
}

} // namespace quorvane
