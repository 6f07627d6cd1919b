/*
 * The title is painted straight onto the widget, while the layout holds nothing but blank room for
 * it and the optional trailing widget. The constructor fixes the font first, because both the
 * reserved width and the later painting measure with it. Each repaint reads the current skin and
 * lays down plate, hairline, glow and letters in that order.
 */
#include "ui/toolkit/RackLabelPlate.h"

#include "ui/toolkit/Rack.h"
#include "ui/toolkit/RackFonts.h"
#include "ui/toolkit/RackGlow.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace quorvane {

RackLabelPlate::RackLabelPlate(const QString& title, const QColor& accent, QWidget* trailing, QWidget* parent)
    : QWidget(parent), m_text(title.toUpper()), m_accent(accent), m_font(RackFonts::label(11, QFont::Bold))
{
    // Set before any measuring, since the extra spacing widens the text.
    m_font.setLetterSpacing(QFont::AbsoluteSpacing, 1.6);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 7, 12, 8);
    const QFontMetricsF metrics(m_font);
    // Keeps the trailing widget off the painted title; rounding up avoids losing a fraction of a
    // pixel.
    row->addSpacing(int(std::ceil(metrics.horizontalAdvance(m_text))));
    row->addStretch(1);
    if (trailing)
        row->addWidget(trailing, 0, Qt::AlignVCenter);
    // The 15 is the layout's top and bottom margins, 7 and 8.
    setMinimumHeight(int(std::ceil(metrics.height())) + 15);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void RackLabelPlate::setTopRadius(qreal radius)
{
    m_topRadius = radius;
    update();
}

void RackLabelPlate::paintEvent(QPaintEvent*)
{
    const SkinPalette& skin = Rack::current();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF r = rect();
    QPainterPath plate;
    // The rounded shape reaches below the widget by one radius, so cutting it to the widget's box
    // leaves the bottom corners square. With a radius of 10 and a height of 30 the shape is 40
    // tall, and its lower curves begin at 30.
    plate.addRoundedRect(r.adjusted(0, 0, 0, m_topRadius), m_topRadius, m_topRadius);
    QPainterPath box;
    box.addRect(r);
    painter.fillPath(plate.intersected(box), skin.steel2);
    painter.fillRect(QRectF(0, r.height() - 1, r.width(), 1), skin.hairline);

    const QFontMetricsF metrics(m_font);
    // Centres the text above the hairline: at height 30, text height 15 and ascent 12, the
    // baseline is (30 - 1 - 15) / 2 + 12 = 19.
    const QPointF baseline(12, (r.height() - 1 - metrics.height()) / 2 + metrics.ascent());
    if (skin.glow) {
        QColor glow = m_accent;
        glow.setAlphaF(0.6);
        RackGlow::paintText(painter, m_text, m_font, baseline, glow, 4);
    }
    painter.setFont(m_font);
    painter.setPen(m_accent);
    painter.drawText(baseline, m_text);
}

} // namespace quorvane
