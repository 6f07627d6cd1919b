/*
 * Paints a titled, rounded box around a row of faders. The constructor keeps the title's strip
 * free through the layout's top margin, addFader() fills the row below it, and paintEvent() draws
 * the title into that strip. Both measure titleFont(), so a font changed in one place alone would
 * let title and faders overlap.
 */
#include "ui/screens/studio/FXBank.h"

#include "ui/toolkit/Rack.h"
#include "ui/toolkit/RackFonts.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <cmath>

namespace quorvane {

namespace {
constexpr int kMargin = 10;
constexpr int kTitleGap = 8;
constexpr qreal kRadius = 6;
QFont titleFont()
{
    return RackFonts::label(11, QFont::ExtraBold);
}
} // namespace

FXBank::FXBank(const QString& title, const QColor& accent, QWidget* parent)
    : QWidget(parent), m_title(title), m_accent(accent)
{
    // Rounded up so that the whole-pixel margin covers the title: a height of 13.2 reserves 14,
    // and the faders start 10 + 14 + 8 = 32 pixels down.
    const int titleHeight = int(std::ceil(QFontMetricsF(titleFont()).height()));
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(kMargin, kMargin + titleHeight + kTitleGap, kMargin, kMargin);
    stack->setSpacing(0);
    m_row = new QHBoxLayout;
    m_row->setContentsMargins(0, 0, 0, 0);
    m_row->setSpacing(2);
    stack->addLayout(m_row);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void FXBank::addFader(QWidget* fader)
{
    m_row->addWidget(fader, 0, Qt::AlignTop);
}

void FXBank::paintEvent(QPaintEvent*)
{
    const SkinPalette& skin = Rack::current();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    // Half a pixel inwards, the one-pixel outline lies within the widget; on the very edge, half
    // of it would be clipped.
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kRadius, kRadius);
    QColor fill = skin.steel0;
    fill.setAlphaF(0.45);
    painter.fillPath(shape, fill);
    painter.setPen(QPen(skin.hairline, 1));
    painter.drawPath(shape);
    const QFont font = titleFont();
    painter.setFont(font);
    QColor ink = m_accent;
    if (!isEnabled())
        ink.setAlphaF(0.5);
    painter.setPen(ink);
    painter.drawText(QRectF(kMargin, kMargin, width() - 2 * kMargin, QFontMetricsF(font).height()),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, m_title);
}

} // namespace quorvane
