/*
 * Stateless painting helpers for list rows: a translucent fill, and a title block whose lines are
 * placed from font metrics, so the caller's rectangle decides both the centring and where text is
 * elided.
 */
#include "ui/screens/onair/OnAirRow.h"

#include "ui/toolkit/Rack.h"
#include "ui/toolkit/RackFonts.h"
#include "ui/toolkit/RackGlyph.h"

#include <QFontMetricsF>
#include <QPainter>

namespace quorvane {

void OnAirRow::shade(QPainter& painter, const QRectF& row, QColor color, qreal opacity)
{
    color.setAlphaF(opacity);
    painter.fillRect(row, color);
}

void OnAirRow::titleBlock(QPainter& painter, const QRectF& block, const QString& title, const QString& second,
                          qreal gap, bool bolt)
{
    const SkinPalette& skin = Rack::current();
    const QFont titleFont = RackFonts::system(14, QFont::Medium);
    const QFont secondFont = RackFonts::system(12, QFont::Normal);
    const QFontMetricsF titleMetrics(titleFont);
    const QFontMetricsF secondMetrics(secondFont);
    const qreal height = titleMetrics.height() + (second.isEmpty() ? 0 : gap + secondMetrics.height());
    // With line heights of 17 and 15 and a gap of 2, the pair is 34 high and starts 2 below the
    // top of a block of 38. A block shorter than its text makes the offset negative, so the text
    // then overhangs evenly above and below.
    qreal y = block.top() + (block.height() - height) / 2;

    qreal x = block.left();
    if (bolt) {
        const qreal size = titleMetrics.height() * 0.8;
        RackGlyph::paint(painter, QRectF(x, y + (titleMetrics.height() - size) / 2, size * 0.7, size),
                         RackGlyph::Kind::bolt, skin.amber);
        x += size * 0.7 + 6;
    }
    painter.setFont(titleFont);
    painter.setPen(skin.textPrimary);
    // The bolt takes room from the title only; the second line starts again at the block's left
    // edge. The clamp keeps the width from going negative in a very narrow block.
    const qreal titleWidth = std::max<qreal>(0, block.right() - x);
    painter.drawText(QRectF(x, y, titleWidth, titleMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     titleMetrics.elidedText(title, Qt::ElideRight, titleWidth));
    if (second.isEmpty())
        return;
    y += titleMetrics.height() + gap;
    painter.setFont(secondFont);
    painter.setPen(skin.textDim);
    painter.drawText(QRectF(block.left(), y, block.width(), secondMetrics.height()),
                     Qt::AlignLeft | Qt::AlignVCenter,
                     secondMetrics.elidedText(second, Qt::ElideRight, block.width()));
}

} // namespace quorvane
