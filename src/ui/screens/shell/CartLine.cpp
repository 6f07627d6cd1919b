/*
 * Shows the title of the cart on air and hides itself for anything else. Each change of the
 * now-playing item runs follow(), which copies the title and sets the visibility; paintEvent()
 * then works from that copy and the current skin, without asking the centre again.
 */
#include "ui/screens/shell/CartLine.h"

#include "playout/NowPlayingCenter.h"
#include "ui/toolkit/Rack.h"
#include "ui/toolkit/RackFonts.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace quorvane {

namespace {
const QString kBadge = QStringLiteral("CART");
constexpr qreal kBadgePadH = 5;
constexpr qreal kBadgePadV = 1.5;
constexpr qreal kGap = 6;
} // namespace

CartLine::CartLine(NowPlayingCenter& nowPlaying, QWidget* parent) : QWidget(parent), m_nowPlaying(nowPlaying)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(&nowPlaying, &NowPlayingCenter::currentChanged, this, &CartLine::follow);
    // The signal reports only later changes, so a cart already on air is picked up here.
    follow();
}

void CartLine::follow()
{
    const NowPlayingInfo& current = m_nowPlaying.current();
    // Cleared for anything but a cart, so title() never returns a song's name or a cart that has
    // ended.
    m_title = current.isCart ? current.title : QString();
    setVisible(current.isCart);
    update();
}

QSize CartLine::sizeHint() const
{
    // The row is as tall as the taller of badge and title, rounded up so that a fractional font
    // height is not cut.
    const qreal badge = QFontMetricsF(RackFonts::label(8.5, QFont::Black)).height() + 2 * kBadgePadV;
    const qreal title = QFontMetricsF(RackFonts::label(11, QFont::Bold)).height();
    return {250, int(std::ceil(std::max(badge, title)))};
}

void CartLine::paintEvent(QPaintEvent*)
{
    const SkinPalette& skin = Rack::current();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QFont badgeFont = RackFonts::label(8.5, QFont::Black);
    const QFontMetricsF badgeMetrics(badgeFont);
    const QSizeF badgeSize(badgeMetrics.horizontalAdvance(kBadge) + 2 * kBadgePadH,
                           badgeMetrics.height() + 2 * kBadgePadV);
    const QRectF badge(0, (height() - badgeSize.height()) / 2, badgeSize.width(), badgeSize.height());
    QPainterPath shape;
    shape.addRoundedRect(badge, 3, 3);
    painter.fillPath(shape, skin.red);
    painter.setFont(badgeFont);
    painter.setPen(Qt::white);
    painter.drawText(badge, Qt::AlignCenter, kBadge);

    const QFont titleFont = RackFonts::label(11, QFont::Bold);
    // The title gets what the badge and gap leave: at 250 wide with a badge of 40, that is 204. In
    // a very narrow widget the room stops at 0 instead of turning negative.
    const QRectF title(badge.right() + kGap, 0, std::max<qreal>(0, width() - badge.right() - kGap), height());
    painter.setFont(titleFont);
    painter.setPen(skin.amber);
    painter.drawText(title, Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetricsF(titleFont).elidedText(m_title, Qt::ElideRight, title.width()));
}

} // namespace quorvane
