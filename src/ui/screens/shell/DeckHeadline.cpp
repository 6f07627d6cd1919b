/*
 * Paints a deck's headline from one DeckDisplay snapshot and turns clicks on its status badge into
 * a signal. show() replaces the snapshot and asks for a repaint; nothing here reads the deck
 * itself. Painting, the tooltip and the click test all take the badge's place from badgeRect(), so
 * the area that reacts is the area drawn. Name and badge are placed from the left and the time
 * from the right, then the title and last the artist share the middle.
 */
#include "ui/screens/shell/DeckHeadline.h"

#include "ui/toolkit/Rack.h"
#include "ui/toolkit/RackFonts.h"
#include "ui/toolkit/RackGlow.h"

#include <QFontMetricsF>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>

#include <algorithm>
#include <cmath>

namespace quorvane {

namespace {
constexpr qreal kGap = 7;
constexpr qreal kBadgePadH = 5;
constexpr qreal kBadgePadV = 1.5;

QFont nameFont()
{
    return RackFonts::label(12, QFont::Black);
}
QFont badgeFont()
{
    return RackFonts::label(8.5, QFont::Black);
}
QFont titleFont()
{
    return RackFonts::label(14, QFont::Bold);
}
QFont detailFont()
{
    return RackFonts::label(12, QFont::DemiBold);
}

// Sets the alpha outright; whatever alpha the colour carried is replaced.
QColor faded(QColor c, qreal alpha)
{
    c.setAlphaF(alpha);
    return c;
}
} // namespace

DeckHeadline::DeckHeadline(const QString& name, QWidget* parent) : QWidget(parent), m_name(name)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// Has the name of QWidget::show() and hides it for this class, so making the widget visible has to
// go through setVisible() or a QWidget pointer.
void DeckHeadline::show(const DeckDisplay& display)
{
    m_display = display;
    update();
}

QSize DeckHeadline::sizeHint() const
{
    return {320, int(std::ceil(QFontMetricsF(titleFont()).height()))};
}

QSize DeckHeadline::minimumSizeHint() const
{
    return {120, sizeHint().height()};
}

// Worked out afresh on each call, since the width follows the status text: a longer status widens
// the badge and moves the title to the right.
QRectF DeckHeadline::badgeRect() const
{
    const QFontMetricsF metrics(badgeFont());
    const qreal x = QFontMetricsF(nameFont()).horizontalAdvance(m_name) + kGap;
    const QSizeF size(metrics.horizontalAdvance(m_display.status) + 2 * kBadgePadH,
                      metrics.height() + 2 * kBadgePadV);
    return {x, (height() - size.height()) / 2, size.width(), size.height()};
}

bool DeckHeadline::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        if (m_display.silent && badgeRect().contains(help->pos())) {
            QToolTip::showText(help->globalPos(),
                               QStringLiteral("This deck's channel is muted or its fader is down — click to "
                                              "bring it back to 0 dB"),
                               this, badgeRect().toAlignedRect());
            return true;
        }
        // An ignored tooltip event is passed on to the parent widget.
        event->ignore(); // the deck's own help
        return false;
    }
    return QWidget::event(event);
}

void DeckHeadline::mousePressEvent(QMouseEvent* event)
{
    // Reported whether or not the channel is silent. Other presses are ignored, so that they reach
    // the parent.
    if (event->button() == Qt::LeftButton && badgeRect().contains(event->position()))
        Q_EMIT badgeClicked();
    else
        event->ignore();
}

void DeckHeadline::paintEvent(QPaintEvent*)
{
    const SkinPalette& skin = Rack::current();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QFontMetricsF titleMetrics(titleFont());
    // One baseline, taken from the title's font, serves the name, title, artist and time, so their
    // different sizes line up.
    const qreal baseline = (height() + titleMetrics.ascent() - titleMetrics.descent()) / 2;

    painter.setFont(nameFont());
    painter.setPen(skin.textDim);
    painter.drawText(QPointF(0, baseline), m_name);

    const QRectF badge = badgeRect();
    QPainterPath shape;
    shape.addRoundedRect(badge, 3, 3);
    painter.fillPath(shape, m_display.onAir ? skin.red : faded(m_display.statusColor, 0.16));
    painter.setFont(badgeFont());
    painter.setPen(m_display.onAir ? QColor(Qt::white) : m_display.statusColor);
    painter.drawText(badge, Qt::AlignCenter, m_display.status);

    // The time keeps its place at the right; the title and artist share what is left.
    const QFont detail = detailFont();
    const QFontMetricsF detailMetrics(detail);
    const qreal timeWidth = detailMetrics.horizontalAdvance(m_display.time);
    painter.setFont(detail);
    painter.setPen(m_display.timeColor);
    painter.drawText(QPointF(width() - timeWidth, baseline), m_display.time);

    const qreal left = badge.right() + kGap;
    const qreal right = width() - timeWidth - 4;
    // With a width of 320, a badge ending at 100 and a time 90 wide, the title starts at 107 and
    // must end by 226, which leaves 119. The bound at 0 covers a row too narrow for any title.
    qreal room = std::max<qreal>(0, right - left);
    const QString title = titleMetrics.elidedText(m_display.title, Qt::ElideRight, room);
    const QPointF titleAt(left, baseline);
    const QColor glow = faded(m_display.onAir ? skin.amber : skin.cyan, 0.5);
    RackGlow::paintText(painter, title, titleFont(), titleAt, glow, skin.glow ? 3 : 0);
    painter.setFont(titleFont());
    painter.setPen(m_display.titleColor);
    painter.drawText(titleAt, title);

    if (m_display.artist.isEmpty())
        return;
    // Measures the title as elided, not in full. Continuing the example, a title 60 wide leaves
    // 119 - 67 = 52 for the artist.
    room -= titleMetrics.horizontalAdvance(title) + kGap;
    // Below 20 pixels the artist is dropped, as little more than the dash and an ellipsis would
    // fit.
    if (room < 20)
        return;
    const QString artist =
        detailMetrics.elidedText(QStringLiteral("— ") + m_display.artist, Qt::ElideRight, room);
    painter.setFont(detail);
    painter.setPen(skin.textDim);
    painter.drawText(QPointF(left + titleMetrics.horizontalAdvance(title) + kGap, baseline), artist);
}

} // namespace quorvane
