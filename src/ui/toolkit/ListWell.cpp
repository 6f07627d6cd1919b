/*
 * Wraps one widget in a layout and paints a translucent rounded ground behind it; a scroll area
 * loses its frame and fill so that the ground shows through.
 */
#include "ui/toolkit/ListWell.h"

#include "ui/toolkit/Rack.h"

#include <QAbstractScrollArea>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace quorvane {

ListWell::ListWell(QWidget* content, QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addWidget(content);
    if (auto* area = qobject_cast<QAbstractScrollArea*>(content)) {
        area->setFrameShape(QFrame::NoFrame);
        // The viewport is a widget of its own with its own fill, so switching off the area's alone
        // is not enough.
        area->viewport()->setAutoFillBackground(false);
        area->setAutoFillBackground(false);
    }
}

void ListWell::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor ground = Rack::current().steel0;
    ground.setAlphaF(0.5f);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 6, 6);
    p.fillPath(shape, ground);
}

} // namespace quorvane
