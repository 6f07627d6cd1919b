/*
 * Gives a child the larger of its parent's size and its own size hint, width and height apart; the
 * child must have a parent.
 */
#include "ui/toolkit/CentredContent.h"

#include <QWidget>

#include <algorithm>

namespace quorvane {

void centreAtLeastHint(QWidget* child)
{
    const QSize room = child->parentWidget()->size();
    const QSize need = child->sizeHint();
    const QSize size(std::max(room.width(), need.width()), std::max(room.height(), need.height()));
    // In a room 300 wide, a child that needs 360 starts at x = -30 and runs 30 past both edges.
    child->setGeometry((room.width() - size.width()) / 2, (room.height() - size.height()) / 2, size.width(),
                       size.height());
}

} // namespace quorvane
