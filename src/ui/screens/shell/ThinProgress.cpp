/*
 * Keeps a value and a total and paints their ratio as a lit capsule over a dark track.
 * setProgress() stores the pair and asks for a repaint; the ratio is worked out and limited at
 * paint time.
 */
#include "ui/screens/shell/ThinProgress.h"

#include "ui/toolkit/Rack.h"

#include <QPainter>

#include <cmath>

namespace quorvane {

ThinProgress::ThinProgress(QWidget* parent) : QWidget(parent)
{
    setFixedHeight(3);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void ThinProgress::setProgress(double value, double total)
{
    // Repeating the same pair costs no repaint, so callers may report progress as often as they
    // like.
    if (value == m_value && total == m_total)
        return;
    m_value = value;
    m_total = total;
    update();
}

double ThinProgress::fraction(double value, double total)
{
    const double f = value / total; // 0/0 is not a number, x/0 an infinity
    if (std::isnan(f) || f < 0)
        return 0;
    return std::min(f, 1.0);
}

void ThinProgress::paintEvent(QPaintEvent*)
{
    const SkinPalette& skin = Rack::current();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const QRectF bar = rect();
    const qreal r = bar.height() / 2;
    painter.setBrush(skin.steel0);
    painter.drawRoundedRect(bar, r, r);
    const qreal lit = bar.width() * fraction();
    if (lit <= 0)
        return;
    painter.setBrush(skin.amber);
    // The horizontal radius shrinks with a short bar: 2 points lit gives 1 instead of 1.5, so the
    // two rounded ends never overlap.
    painter.drawRoundedRect(QRectF(0, 0, lit, bar.height()), std::min(r, lit / 2), r);
}

} // namespace quorvane
