/*
 * Replaces the look of a push button with a drawn key, one style object per button. apply()
 * attaches the style or re-tints the one already there, sizeFromContents() reserves room for the
 * label and shadow, and drawControl() paints the key within that room. Both work from the same
 * font, scale, gap and glyph constants, so a change to the measuring needs the matching change in
 * the drawing. Other controls and sizes go to the base style.
 */
#include "ui/toolkit/RackButtonStyle.h"

#include "ui/toolkit/Rack.h"
#include "ui/toolkit/RackEnvironment.h"
#include "ui/toolkit/RackFonts.h"
#include "ui/toolkit/RackGlow.h"
#include "ui/toolkit/StateEase.h"

#include <QAbstractButton>
#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QStyleOptionButton>

#include <algorithm>
#include <cmath>

namespace quorvane {

namespace {

// Room around the key for the prominent key's shadow.
constexpr int kShadowRoom = 3;
// Between a key's icon and its text, in points.
constexpr qreal kIconGap = 6;
// A glyph's side, in points: about the label's capital height and a half.
constexpr qreal kGlyphSide = 14;

QColor alpha(QColor c, qreal a)
{
    c.setAlphaF(c.alphaF() * a);
    return c;
}

qreal between(qreal up, qreal down, qreal k)
{
    return up + (down - up) * k;
}

QColor between(const QColor& up, const QColor& down, qreal k)
{
    return QColor::fromRgbF(between(up.redF(), down.redF(), k), between(up.greenF(), down.greenF(), k),
                            between(up.blueF(), down.blueF(), k), between(up.alphaF(), down.alphaF(), k));
}

} // namespace

RackButtonStyle::RackButtonStyle(const QColor& accent, bool prominent, QObject* owner)
    : m_accent(accent), m_prominent(prominent)
{
    setParent(owner);
}

// QWidget::setStyle() does not take ownership, so the style is made a child of the button and is
// deleted with it. That parentage is also how a later call finds it.
RackButtonStyle* RackButtonStyle::apply(QAbstractButton* button, const QColor& accent, bool prominent)
{
    // A key given the look again (its state changed its accent) is re-tinted in place and
    // keeps its press, rather than piling up styles.
    if (auto* own = button->findChild<RackButtonStyle*>(QString(), Qt::FindDirectChildrenOnly)) {
        own->m_accent = accent;
        own->m_prominent = prominent;
        button->update();
        return own;
    }
    auto* style = new RackButtonStyle(accent, prominent, button);
    // The press easing and the button are in place before setStyle(), so they are ready for the
    // first paint.
    style->m_press = new StateEase(kPressMs, button);
    style->m_button = button;
    button->setStyle(style);
    // Makes Qt repaint the button when the pointer enters or leaves.
    button->setAttribute(Qt::WA_Hover);
    return style;
}

void RackButtonStyle::setGlyph(RackGlyph::Kind glyph)
{
    m_glyph = glyph;
    if (m_button) {
        // The glyph counts in the key's width, so the layout has to ask for the size again, not
        // just repaint.
        m_button->updateGeometry();
        m_button->update();
    }
}

// The glyph is applied only when the button already carries this style, so apply() has to come
// first; the text is set either way.
void RackButtonStyle::setLabel(QAbstractButton* button, RackGlyph::Kind glyph, const QString& text)
{
    if (auto* own = button->findChild<RackButtonStyle*>(QString(), Qt::FindDirectChildrenOnly))
        own->setGlyph(glyph);
    button->setText(text);
}

// The skin's radius is an upper limit that does not scale: with a radius of 8, scale 1 gives 6 and
// scale 2 gives 8, not 12.
qreal RackButtonStyle::cornerRadius(double scale)
{
    return std::min(Rack::current().radius, 6 * scale);
}

QFont RackButtonStyle::labelFont(double scale)
{
    return RackFonts::label(12 * scale, QFont::DemiBold);
}

// The contents size passed in is ignored for push buttons and worked out from the text. At scale
// 1, text 40 wide takes 40 + 24 = 64, and a glyph adds 14 + 6 to make 84; the shadow room then
// brings the width to 90. A glyph takes the place of an icon, as it does in drawControl().
QSize RackButtonStyle::sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                                        const QWidget* widget) const
{
    if (type != CT_PushButton)
        return QProxyStyle::sizeFromContents(type, option, size, widget);
    const double s = RackEnvironment::scale(widget);
    const auto* button = qstyleoption_cast<const QStyleOptionButton*>(option);
    const QFontMetricsF metrics(labelFont(s));
    qreal w = metrics.horizontalAdvance(button ? button->text : QString()) + 24 * s;
    if (m_glyph != RackGlyph::Kind::none)
        w += kGlyphSide * s + (button && !button->text.isEmpty() ? kIconGap * s : 0);
    else if (button && !button->icon.isNull())
        w += button->iconSize.width() + (button->text.isEmpty() ? 0 : kIconGap * s);
    const qreal h = metrics.height() + 14 * s;
    return {int(std::ceil(w)) + 2 * kShadowRoom, int(std::ceil(h)) + 2 * kShadowRoom};
}

void RackButtonStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                                  const QWidget* widget) const
{
    if (element != CE_PushButton) {
        QProxyStyle::drawControl(element, option, painter, widget);
        return;
    }
    const auto* button = qstyleoption_cast<const QStyleOptionButton*>(option);
    const SkinPalette& skin = Rack::current();
    const double s = RackEnvironment::scale(widget);
    // A checked button counts as pressed, so a toggle stays down while it is on.
    const bool pressed = option->state & (State_Sunken | State_On);
    const bool enabled = option->state & State_Enabled;
    const qreal r = cornerRadius(s);
    // 0 up … 1 pressed in: the press and the release ease between the two looks.
    const qreal k = m_press && widget == m_button ? m_press->follow(pressed) : pressed ? 1 : 0;

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    if (!enabled)
        painter->setOpacity(0.5);
    // Takes off the margin that sizeFromContents() added, leaving it free for the shadow.
    QRectF key = QRectF(option->rect).adjusted(kShadowRoom, kShadowRoom, -kShadowRoom, -kShadowRoom);
    if (k > 0) {
        const QPointF c = key.center();
        const qreal scale = between(1, 0.97, k);
        // Moving the origin to the centre and back makes the key shrink about its middle, shadow
        // and label included. Half pressed, the scale is 0.985.
        painter->translate(c);
        painter->scale(scale, scale);
        painter->translate(-c);
    }
    QPainterPath shape;
    shape.addRoundedRect(key, r, r);
    if (m_prominent) {
        // The two shadows cross-fade: each stays one cached image while the key moves.
        const qreal opacity = painter->opacity();
        if (k < 1) {
            painter->setOpacity(opacity * (1 - k));
            RackGlow::paint(*painter, shape, alpha(m_accent, 0.45), 6);
        }
        if (k > 0) {
            painter->setOpacity(opacity * k);
            RackGlow::paint(*painter, shape, alpha(m_accent, 0.15), 2);
        }
        // Put back before the face is drawn, or the key would take on the last shadow's weight.
        painter->setOpacity(opacity);
    }

    QLinearGradient face(key.topLeft(), key.bottomLeft());
    if (m_prominent) {
        face.setColorAt(0, between(m_accent, alpha(m_accent, 0.75), k));
        face.setColorAt(1, between(alpha(m_accent, 0.85), alpha(m_accent, 0.75), k));
    } else {
        // Only the top colour moves with the press; going from steel2 to steel0 changes the slope
        // of the shading while the bottom stays put.
        face.setColorAt(0, between(skin.steel2, skin.steel0, k));
        face.setColorAt(1, skin.steel1);
    }
    painter->fillPath(shape, face);
    painter->setPen(QPen(m_prominent ? QColor::fromRgbF(0, 0, 0, 0.35) : skin.hairline, 1));
    painter->drawPath(shape);

    painter->setFont(labelFont(s));
    const QColor ink = m_prominent ? skin.steel0 : m_accent;
    painter->setPen(ink);
    const QString text = button ? button->text : QString();
    if (m_glyph != RackGlyph::Kind::none) {
        // The glyph leads the text in the same ink, the two centred together.
        const qreal side = kGlyphSide * s;
        const qreal gap = text.isEmpty() ? 0 : kIconGap * s;
        // Measured as one block and split around the centre. With the centre at 50 and text 40
        // wide at scale 1, the total is 60, so the glyph starts at 20 and the text at 40. Without
        // text the gap is 0 and the glyph sits alone in the middle.
        const qreal total = side + gap + QFontMetricsF(labelFont(s)).horizontalAdvance(text);
        const QRectF glyphBox(key.center().x() - total / 2, key.center().y() - side / 2, side, side);
        RackGlyph::paint(*painter, glyphBox, m_glyph, ink);
        painter->drawText(
            QRectF(glyphBox.right() + gap, key.top(), key.right() - glyphBox.right() - gap, key.height()),
            Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
    } else if (button && !button->icon.isNull()) {
        // The icon leads the text, the two centred together.
        const QSize icon = button->iconSize;
        const qreal gap = text.isEmpty() ? 0 : kIconGap * s;
        const qreal total = icon.width() + gap + QFontMetricsF(labelFont(s)).horizontalAdvance(text);
        const qreal x = key.center().x() - total / 2;
        const QRectF iconBox(x, key.center().y() - icon.height() / 2.0, icon.width(), icon.height());
        // Icon sizes are used as given, without the scale, in both the measuring and the drawing;
        // only the gap beside the icon scales.
        button->icon.paint(painter, iconBox.toAlignedRect(), Qt::AlignCenter,
                           enabled ? QIcon::Normal : QIcon::Disabled);
        painter->drawText(
            QRectF(iconBox.right() + gap, key.top(), key.right() - iconBox.right() - gap, key.height()),
            Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
    } else {
        painter->drawText(key, Qt::AlignCenter | Qt::TextSingleLine, text);
    }
    painter->restore();
}

} // namespace quorvane
