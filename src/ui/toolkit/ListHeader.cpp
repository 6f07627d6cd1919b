/*
 * Lays out and paints a row of column titles. columnRects() and alignments() each return one entry
 * per column in the same order, and paintEvent() walks them by a shared index, so both must keep
 * that length. The rectangles are worked out from the current width at each call, with nothing
 * cached.
 */
#include "ui/toolkit/ListHeader.h"

#include "ui/toolkit/Rack.h"
#include "ui/toolkit/RackFonts.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace quorvane {

namespace {

constexpr qreal kSide = 16;
constexpr qreal kVertical = 5;
constexpr qreal kSpacing = 10;

} // namespace

ListHeader::ListHeader(QVector<Column> columns, QWidget* parent)
    : QWidget(parent), m_columns(std::move(columns)), m_font(RackFonts::label(9, QFont::Bold))
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize ListHeader::sizeHint() const
{
    qreal fixed = 0;
    // A flexible column counts as 40 here: widths of 60, none and 50 give 150, plus 20 of gaps and
    // 32 of sides, 202 in all.
    for (const Column& c : m_columns)
        fixed += c.width.value_or(40);
    fixed += kSpacing * std::max<qsizetype>(0, m_columns.size() - 1) + 2 * kSide;
    return {int(std::ceil(fixed)), int(std::ceil(QFontMetricsF(m_font).height() + 2 * kVertical))};
}

QVector<QRectF> ListHeader::columnRects() const
{
    qreal fixed = 0;
    int flexible = 0;
    for (const Column& c : m_columns) {
        if (c.width)
            fixed += *c.width;
        else
            ++flexible;
    }
    const qreal inner = width() - 2 * kSide - kSpacing * std::max<qsizetype>(0, m_columns.size() - 1);
    // At a width of 400 the same three columns have 348 to share, so the flexible one gets 238 and
    // the row ends at 384, 16 from the edge. When the fixed widths do not fit, flexible columns
    // get 0 and the row runs past the right side.
    const qreal share = flexible ? std::max<qreal>(0, inner - fixed) / flexible : 0;
    QVector<QRectF> rects;
    qreal x = kSide;
    for (const Column& c : m_columns) {
        const qreal w = c.width.value_or(share);
        rects.push_back(QRectF(x, kVertical, w, height() - 2 * kVertical));
        x += w + kSpacing;
    }
    return rects;
}

QVector<Qt::Alignment> ListHeader::alignments() const
{
    QVector<Qt::Alignment> result;
    for (int i = 0; i < m_columns.size(); ++i) {
        // A single fixed column is also the last one, so its title goes right.
        const bool trailing = i == m_columns.size() - 1 && m_columns[i].width;
        result.push_back((trailing ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    }
    return result;
}

void ListHeader::paintEvent(QPaintEvent*)
{
    const SkinPalette& skin = Rack::current();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(rect(), 4, 4);
    QColor face = skin.steel2;
    face.setAlphaF(0.6);
    painter.fillPath(shape, face);
    painter.setFont(m_font);
    painter.setPen(skin.textDim);
    const QFontMetricsF metrics(m_font);
    const auto rects = columnRects();
    const auto aligns = alignments();
    for (int i = 0; i < m_columns.size(); ++i)
        painter.drawText(rects[i], aligns[i] | Qt::TextSingleLine,
                         metrics.elidedText(m_columns[i].title, Qt::ElideRight, rects[i].width()));
}

} // namespace quorvane
