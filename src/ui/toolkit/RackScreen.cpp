/*
 * Paints a rounded well behind a single layout that holds the content, with margins that keep the
 * content clear of both rims. The well's colour is read from the skin at each repaint, while the
 * accent is kept here and repaints the screen when it changes.
 */
#include "ui/toolkit/RackScreen.h"

#include "ui/toolkit/Rack.h"

#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace quorvane {

RackScreen::RackScreen(const QColor& accent, QWidget* parent) : QWidget(parent), m_accent(accent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->setSpacing(0);
}

void RackScreen::setContent(QWidget* content)
{
    layout()->addWidget(content);
}

void RackScreen::setAccent(const QColor& accent)
{
    if (accent == m_accent)
        return;
    m_accent = accent;
    update();
}

void RackScreen::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath well;
    well.addRoundedRect(r, 6, 6);
    painter.fillPath(well, Rack::current().steel0);
    painter.setPen(QPen(QColor::fromRgbF(0, 0, 0, 0.6), 1));
    painter.drawPath(well);
    QColor rim = m_accent;
    rim.setAlphaF(0.15);
    painter.setPen(QPen(rim, 1));
    // One pixel further in with a radius one smaller, 5 against 6, so the two rims run parallel
    // round the corners.
    painter.drawRoundedRect(r.adjusted(1, 1, -1, -1), 5, 5);
}

} // namespace quorvane
