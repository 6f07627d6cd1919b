#include "ui/toolkit/RackGlyphLabel.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>

namespace quorvane {

namespace {

constexpr int kGap = 5;

} // namespace

RackGlyphLabel::RackGlyphLabel(QWidget* parent) : QLabel(parent) {}

int RackGlyphLabel::glyphSide() const
{
    return QFontMetrics(font()).ascent();
}

void RackGlyphLabel::setGlyph(RackGlyph::Kind glyph)
{
    if (glyph == m_glyph)
        return;
    m_glyph = glyph;
    // The text stands clear of the glyph, the room kept in the label's own margins.
    setContentsMargins(glyph == RackGlyph::Kind::none ? 0 : glyphSide() + kGap, 0, 0, 0);
    update();
}

void RackGlyphLabel::paintEvent(QPaintEvent* event)
{
    QLabel::paintEvent(event);
    if (m_glyph == RackGlyph::Kind::none)
        return;
    // Beside the first line of the text, where the label's alignment places it.
    const QFontMetrics metrics(font());
    const int side = glyphSide();
    const QRect text = contentsRect();
    const int height = wordWrap() ? std::min(text.height(), heightForWidth(width())) : metrics.height();
    int top = text.top();
    if (alignment() & Qt::AlignBottom)
        top = text.bottom() + 1 - height;
    else if (!(alignment() & Qt::AlignTop))
        top = text.top() + (text.height() - height) / 2;
    QPainter painter(this);
    RackGlyph::paint(painter, QRectF(0, top + (metrics.height() - side) / 2.0, side, side), m_glyph,
                     palette().color(foregroundRole()));
}

} // namespace quorvane
