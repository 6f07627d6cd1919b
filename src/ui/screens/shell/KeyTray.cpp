/*
 * Gives the keys equal shares of one row and paints the recessed tray behind them. Keys appear
 * from left to right in the order of the addKey() calls.
 */
#include "ui/screens/shell/KeyTray.h"

#include "ui/toolkit/Rack.h"

#include <QHBoxLayout>
#include <QPainter>

#include <algorithm>

namespace quorvane {

KeyTray::KeyTray(QWidget* parent) : QWidget(parent)
{
    m_row = new QHBoxLayout(this);
    m_row->setContentsMargins(3, 3, 3, 3);
    m_row->setSpacing(3);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void KeyTray::addKey(QWidget* key)
{
    m_row->addWidget(key, 1);
}

void KeyTray::paintEvent(QPaintEvent*)
{
    const SkinPalette& skin = Rack::current();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal radius = std::min<qreal>(skin.radius, 7);
    painter.setPen(QPen(skin.hairline, 1));
    painter.setBrush(skin.steel0);
    // The half-point inset keeps the 1-point outline wholly inside the widget instead of being cut
    // at its edge.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
}

} // namespace quorvane
