/*
 * Draws a small key whose lit state comes from outside: a click leaves m_on alone until the owner
 * calls setOn(). keySize() works out the key from the rack scale and either a given width or the
 * caption. sizeHint() adds the glow margin around it, and paintEvent() takes the same margin off
 * again.
 */
#include "ui/toolkit/DAWButton.h"

#include "ui/toolkit/Rack.h"
#include "ui/toolkit/RackEnvironment.h"
#include "ui/toolkit/RackFonts.h"
#include "ui/toolkit/RackGlow.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace quorvane {

namespace {

// Room around the key for its glow under a glow skin; the key itself is keySize().
int glowRoom()
{
    return Rack::current().glow ? 4 : 0;
}

} // namespace

DAWButton::DAWButton(const QString& title, bool on, const QColor& color, std::optional<qreal> width,
                     QWidget* parent)
    : QAbstractButton(parent), m_on(on), m_color(color), m_width(width)
{
    setText(title);
    setAccessibleName(title);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
}

void DAWButton::setOn(bool on)
{
    if (on == m_on)
        return;
    m_on = on;
    // Puts the lit state into words for assistive tools, which cannot tell it from the colour.
    setAccessibleDescription(on ? tr("selected") : QString());
    update();
}

double DAWButton::scale() const
{
    return RackEnvironment::scale(this);
}

qreal DAWButton::fontSize() const
{
    // Uses the same 9.5 times scale as captionFont(), so the two must change together.
    return RackFonts::labelSize(9.5 * scale());
}

QFont DAWButton::captionFont() const
{
    return RackFonts::label(9.5 * scale(), QFont::Black);
}

QSizeF DAWButton::keySize() const
{
    const double s = scale();
    // A given width is in unscaled units: 30 at scale 1.5 makes a key 45 wide and 30 high. Without
    // one, the caption gets 9 units of room at both sides, also scaled.
    const qreal w = m_width ? *m_width * s : QFontMetricsF(captionFont()).horizontalAdvance(text()) + 18 * s;
    return {w, 20 * s};
}

QSize DAWButton::sizeHint() const
{
    const QSizeF key = keySize();
    // Rounds up before the margin is added: a key 42.3 wide asks for 43, or 51 under a glow skin.
    return {int(std::ceil(key.width())) + 2 * glowRoom(), int(std::ceil(key.height())) + 2 * glowRoom()};
}

void DAWButton::paintEvent(QPaintEvent*)
{
    const SkinPalette& skin = Rack::current();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled())
        painter.setOpacity(0.5);
    // The extra half unit puts the one-unit outline on pixel centres, where it draws sharp.
    const qreal room = glowRoom() + 0.5;
    const QRectF key = QRectF(rect()).adjusted(room, room, -room, -room);
    QPainterPath shape;
    shape.addRoundedRect(key, 3, 3);
    // The glow goes down first so that the face lies over it. An unlit key keeps the empty margin,
    // so switching it does not change its size.
    if (m_on && skin.glow) {
        QColor glow = m_color;
        glow.setAlphaF(0.55);
        RackGlow::paint(painter, shape, glow, 5);
    }
    QLinearGradient face(key.topLeft(), key.bottomLeft());
    if (m_on) {
        QColor bottom = m_color;
        bottom.setAlphaF(0.8);
        face.setColorAt(0, m_color);
        face.setColorAt(1, bottom);
    } else {
        face.setColorAt(0, skin.steel3);
        face.setColorAt(1, skin.steel1);
    }
    painter.fillPath(shape, face);
    painter.setPen(QPen(m_on ? QColor::fromRgbF(1, 1, 1, 0.35) : QColor::fromRgbF(0, 0, 0, 0.6), 1));
    painter.drawPath(shape);
    painter.setFont(captionFont());
    painter.setPen(m_on ? QColor::fromRgbF(0, 0, 0, 0.85) : skin.textDim);
    painter.drawText(key, Qt::AlignCenter | Qt::TextSingleLine, text());
}

} // namespace quorvane
