/*
 * Draws the rows of the server list straight from the hub. An item supplies just the server's id;
 * name, address and lamp are looked up at paint time, so a repaint is enough to show a new link
 * state. The lamp's position is worked out in one place for both paint and lampRect, because the
 * view repaints just that rectangle while a lamp pulses.
 */
#include "ui/screens/streaming/ServerListDelegate.h"

#include "streaming/StreamingHub.h"
#include "ui/screens/streaming/ServerEditor.h"
#include "ui/screens/streaming/StreamingView.h"
#include "ui/toolkit/LED.h"
#include "ui/toolkit/PulseClock.h"
#include "ui/toolkit/Rack.h"
#include "ui/toolkit/RackFonts.h"

#include <QPainter>
#include <QUuid>

namespace quorvane {

ServerListDelegate::ServerListDelegate(StreamingHub& hub, QObject* parent)
    : QStyledItemDelegate(parent), m_hub(hub)
{
    // One clock serves all rows, so lamps that pulse at the same time stay in step. elapsed() has
    // no meaning before the start.
    m_clock.start();
}

QSize ServerListDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const
{
    return QSize(200, 40);
}

namespace {

/// The lamp's centre in a row.
QPointF lampCenter(const QRect& row)
{
    return QPointF(row.left() + 14, QRectF(row).center().y());
}

} // namespace

QRect ServerListDelegate::lampRect(const QRect& row)
{
    // The 8-point lamp and its glow fit well inside 24 points.
    const QPointF center = lampCenter(row);
    // toAlignedRect rounds outwards, so no edge of the glow is cut off. In a row at the origin
    // that is 41 high, the centre is at 20.5 and the span from 8.5 to 32.5 becomes 8 to 33.
    return QRectF(center.x() - 12, center.y() - 12, 24, 24).toAlignedRect();
}

void ServerListDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                               const QModelIndex& index) const
{
    const SkinPalette& skin = Rack::current();
    const QUuid id = index.data(kIDRole).toUuid();
    const AudioServer server = StreamingView::serverRecord(m_hub, id);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    if (option.state & QStyle::State_Selected) {
        QColor selected = skin.green;
        selected.setAlphaF(0.22);
        painter->fillRect(option.rect, selected);
    }
    const StreamingView::Lamp lamp = StreamingView::lamp(m_hub, id);
    // The lamp dims but does not go out: a phase of 0 gives full opacity and a phase of 1 gives
    // 0.55.
    const qreal opacity = lamp.pulsing ? 1 - 0.45 * PulseClock::phaseAt(m_clock.elapsed()) : 1;
    const QRectF row = QRectF(option.rect).adjusted(10, 0, -8, 0);
    LED::paint(*painter, lampCenter(option.rect), 8, lamp.on, lamp.color, opacity);

    // Text starts 28 from the row's left edge, clear of the lamp centred at 14, and ends 8 before
    // the right edge. A row 200 wide leaves 164 for text.
    const QRectF text = row.adjusted(18, 4, 0, -4);
    QFont nameFont = RackFonts::system(13, QFont::Normal);
    QFont detailFont = RackFonts::system(11, QFont::Normal);
    const QFontMetricsF nameMetrics(nameFont);
    const QFontMetricsF detailMetrics(detailFont);
    // Centres both lines as one block with a gap of 1. With line heights of 16 and 14 in a row 40
    // high, the block is 31 high, so the name starts at 4.5 and the detail at 21.5.
    const qreal top = text.center().y() - (nameMetrics.height() + 1 + detailMetrics.height()) / 2;
    painter->setFont(nameFont);
    painter->setPen(skin.textPrimary);
    painter->drawText(QRectF(text.left(), top, text.width(), nameMetrics.height()),
                      Qt::AlignLeft | Qt::AlignVCenter,
                      nameMetrics.elidedText(server.name, Qt::ElideRight, text.width()));
    painter->setFont(detailFont);
    painter->setPen(skin.textDim);
    const QString detail = ServerEditor::kindLabel(server.kind) + QStringLiteral(" \u00B7 ") + server.host +
                           QStringLiteral(":") + QString::number(server.port);
    painter->drawText(
        QRectF(text.left(), top + nameMetrics.height() + 1, text.width(), detailMetrics.height()),
        Qt::AlignLeft | Qt::AlignVCenter, detailMetrics.elidedText(detail, Qt::ElideRight, text.width()));
    painter->restore();
}

} // namespace quorvane
