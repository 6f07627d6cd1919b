/*
 * The text is measured at its full size whenever a font is needed, so a resize takes effect at the
 * next paint with no stored state. The size hints use the full font, which keeps the height steady
 * while the text shrinks.
 */
#include "ui/screens/onair/FittedLabel.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace quorvane {

FittedLabel::FittedLabel(const QString& text, const QFont& font, const QColor& color, qreal minimumScale,
                         QWidget* parent)
    : QWidget(parent), m_text(text), m_font(font), m_color(color), m_minimumScale(minimumScale)
{
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

QFont FittedLabel::fittedFont() const
{
    QFont font = m_font;
    const qreal full = QFontMetricsF(m_font).horizontalAdvance(m_text);
    if (full <= width() || full <= 0)
        return font;
    // Text 200 wide in 150 of room gives 0.75. With a minimum scale of 0.8 it stays at 0.8, still
    // about 160 wide, and paintEvent elides the rest.
    const qreal scale = std::max(m_minimumScale, width() / full);
    font.setPointSizeF(m_font.pointSizeF() * scale);
    return font;
}

QSize FittedLabel::sizeHint() const
{
    const QFontMetricsF metrics(m_font);
    return {int(std::ceil(metrics.horizontalAdvance(m_text))), int(std::ceil(metrics.height()))};
}

QSize FittedLabel::minimumSizeHint() const
{
    return {0, sizeHint().height()};
}

void FittedLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QFont font = fittedFont();
    painter.setFont(font);
    painter.setPen(m_color);
    painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetricsF(font).elidedText(m_text, Qt::ElideRight, width()));
}

} // namespace quorvane
