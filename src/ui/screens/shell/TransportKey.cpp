/*
 * Draws a transport key and arranges its parts by hand. layoutContent() chooses the title's font
 * size and stores the boxes for symbol and title, and paintEvent() only draws into them, so a
 * change of title or size must go through layoutContent() first. The lamp is a child widget that
 * paints itself; the face, symbol and title are painted here in colours that depend on the lit,
 * enabled and pressed states.
 */
#include "ui/screens/shell/TransportKey.h"

#include "ui/toolkit/LED.h"
#include "ui/toolkit/Rack.h"
#include "ui/toolkit/RackFonts.h"
#include "ui/toolkit/RackGlow.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace quorvane {

namespace {
constexpr qreal kLamp = 7;
constexpr qreal kGlyph = 10;
constexpr qreal kGap = 5;
constexpr qreal kPadV = 8;
constexpr qreal kPadH = 6;
constexpr qreal kTitleSize = 11;

// Scales the alpha the colour already has instead of replacing it: 0.5 faded by 0.5 gives 0.25.
QColor faded(QColor c, qreal alpha)
{
    c.setAlphaF(c.alphaF() * alpha);
    return c;
}
} // namespace

TransportKey::TransportKey(const QString& title, RackGlyph::Kind icon, const QColor& color, QWidget* parent)
    : QAbstractButton(parent), m_icon(icon), m_color(color),
      m_titleFont(RackFonts::label(kTitleSize, QFont::Black))
{
    setText(title);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_lamp = new LED(false, color, kLamp, false, this);
    m_lamp->setObjectName(QStringLiteral("lamp"));
    // The lamp lies on top of the key, so without this a click on it would not reach the button.
    m_lamp->setAttribute(Qt::WA_TransparentForMouseEvents);
    layoutContent();
}

void TransportKey::setTitle(const QString& title)
{
    if (title == text())
        return;
    setText(title);
    // A new title does not resize the key, so no resize event would refit the font and boxes.
    layoutContent();
    update();
}

void TransportKey::setIcon(RackGlyph::Kind icon)
{
    if (icon == m_icon)
        return;
    m_icon = icon;
    update();
}

void TransportKey::setLit(bool lit)
{
    m_lamp->setOn(lit);
    if (lit == m_lit)
        return;
    m_lit = lit;
    update();
}

void TransportKey::setPulsing(bool pulsing)
{
    m_lamp->setPulsing(pulsing);
}

QSize TransportKey::sizeHint() const
{
    const QFontMetricsF metrics(RackFonts::label(kTitleSize, QFont::Black));
    // The fixed parts take 12 + 7 + 5 + 10 + 5 = 39, and the title at full size is added to that.
    const qreal w = 2 * kPadH + kLamp + kGap + kGlyph + kGap + metrics.horizontalAdvance(text());
    const qreal h = 2 * kPadV + std::max(metrics.height(), kGlyph);
    return {int(std::ceil(w)), int(std::ceil(h))};
}

QSize TransportKey::minimumSizeHint() const
{
    // Leaves 20 for the title, 59 in all, so a narrow key shows a shrunken or cut title.
    return {int(2 * kPadH + kLamp + kGap + kGlyph + kGap + 20), sizeHint().height()};
}

void TransportKey::resizeEvent(QResizeEvent*)
{
    layoutContent();
}

void TransportKey::changeEvent(QEvent* event)
{
    QAbstractButton::changeEvent(event);
    if (event->type() == QEvent::EnabledChange)
        update();
}

void TransportKey::layoutContent()
{
    // Starts from the full size each time; scaling the previous font would shrink the title
    // further at every resize and never let it grow back.
    m_titleFont = RackFonts::label(kTitleSize, QFont::Black);
    const qreal room = width() - 2 * kPadH - kLamp - kGap - kGlyph - kGap;
    qreal titleWidth = QFontMetricsF(m_titleFont).horizontalAdvance(text());
    if (titleWidth > room && titleWidth > 0) {
        const qreal full = m_titleFont.pointSizeF();
        // With room for 90 and a title of 100 the font goes to 90 %. With room for 50 it stops at
        // 80 %, and paintEvent() cuts the rest with an ellipsis.
        m_titleFont.setPointSizeF(std::max(full * 0.8, full * room / titleWidth));
        titleWidth = std::min(room, QFontMetricsF(m_titleFont).horizontalAdvance(text()));
    }
    const qreal content = kLamp + kGap + kGlyph + kGap + std::max<qreal>(0, titleWidth);
    // Centres lamp, symbol and title as one group. A key 139 wide with a title of 60 has 87 of
    // content, so the group starts at 26, the symbol at 38 and the title at 53.
    const qreal left = std::max(kPadH, (width() - content) / 2);
    const qreal mid = height() / 2.0;
    const QSize lampSize = m_lamp->sizeHint();
    // The LED widget's own size may differ from the 7 reserved for it, so its centre is placed on
    // the centre of that slot.
    m_lamp->setGeometry(int(std::lround(left + kLamp / 2 - lampSize.width() / 2.0)),
                        int(std::lround(mid - lampSize.height() / 2.0)), lampSize.width(), lampSize.height());
    m_glyphBox = QRectF(left + kLamp + kGap, mid - kGlyph / 2, kGlyph, kGlyph);
    m_titleBox = QRectF(m_glyphBox.right() + kGap, 0,
                        std::max<qreal>(0, width() - kPadH - m_glyphBox.right() - kGap), height());
}

void TransportKey::paintEvent(QPaintEvent*)
{
    const SkinPalette& skin = Rack::current();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal radius = std::min<qreal>(skin.radius, 5);
    // Half a pixel in on each side puts the 1-pixel outline on pixel centres, where it stays sharp
    // and inside the key.
    const QRectF face = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(face, radius, radius);

    const bool enabled = isEnabled();
    QColor ink;
    if (m_lit) {
        // The glow goes down before the translucent fill and outline, so they are drawn over it; a
        // skin without glow passes radius 0.
        RackGlow::paint(painter, shape, faded(m_color, 0.35), skin.glow ? 5 : 0);
        painter.fillPath(shape, faded(m_color, 0.22));
        painter.setPen(QPen(faded(m_color, 0.7), 1));
        painter.drawPath(shape);
        ink = skin.textPrimary;
    } else {
        painter.fillPath(shape, enabled ? skin.steel2 : faded(skin.steel2, 0.5));
        ink = enabled ? m_color : faded(skin.textDim, 0.5);
    }
    // Darkens the face only; the symbol and title are drawn afterwards and keep their full colour.
    if (isDown())
        painter.fillPath(shape, QColor::fromRgbF(0, 0, 0, 0.18));

    RackGlyph::paint(painter, m_glyphBox, m_icon, ink);
    painter.setFont(m_titleFont);
    painter.setPen(ink);
    const QString shown = QFontMetricsF(m_titleFont).elidedText(text(), Qt::ElideRight, m_titleBox.width());
    painter.drawText(m_titleBox, Qt::AlignLeft | Qt::AlignVCenter, shown);
}

} // namespace quorvane
