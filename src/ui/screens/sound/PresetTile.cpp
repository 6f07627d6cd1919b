/*
 * Paints a preset tile from a Look, which the static look() derives from the selection, skin and
 * accent. The grid asks for the same Look through currentLook() to draw the glow, so face and glow
 * share one radius and one state.
 */
#include "ui/screens/sound/PresetTile.h"

#include "ui/toolkit/Rack.h"
#include "ui/toolkit/RackFonts.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace quorvane {

namespace {
constexpr qreal kMaxRadius = 5;
constexpr qreal kShrinkFloor = 0.7;
} // namespace

// An unselected tile, or a selected one on a skin without glow, leaves the optional glow empty,
// and the grid then skips it.
PresetTile::Look PresetTile::look(bool selected, const SkinPalette& skin, const QColor& accent)
{
    Look look;
    look.radius = std::min(skin.radius, kMaxRadius);
    if (selected) {
        look.fill = accent;
        look.text = QColor::fromRgbF(0, 0, 0, 0.85);
        look.border = QColor::fromRgbF(1, 1, 1, 0.3);
        if (skin.glow) {
            QColor glow = accent;
            glow.setAlphaF(0.5);
            look.glow = glow;
        }
    } else {
        look.fill = skin.steel2;
        look.text = skin.textPrimary;
        look.border = skin.hairline;
    }
    return look;
}

PresetTile::PresetTile(const QString& name, const QColor& accent, QWidget* parent)
    : QAbstractButton(parent), m_name(name), m_accent(accent)
{
    // The accessible name keeps the preset's own spelling; no mnemonic is ever read from it.
    setAccessibleName(name);
    setCursor(Qt::PointingHandCursor);
}

void PresetTile::setSelected(bool selected)
{
    // The grid calls this on every tile at each selection, so tiles that stay the same return here
    // without a repaint.
    if (selected == m_selected)
        return;
    m_selected = selected;
    setAccessibleDescription(selected ? tr("selected") : QString());
    update();
}

PresetTile::Look PresetTile::currentLook() const
{
    return look(m_selected, Rack::current(), m_accent);
}

void PresetTile::paintEvent(QPaintEvent*)
{
    const Look l = currentLook();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF face = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(face, l.radius, l.radius);
    // While pressed, the fill's brightness is divided by 1.15; the outline and text keep their
    // colours.
    painter.fillPath(shape, isDown() ? l.fill.darker(115) : l.fill);
    painter.setPen(QPen(l.border, 1));
    painter.drawPath(shape);

    // One line, shrinking to 70 % before the text is cut.
    QFont font = RackFonts::label(10, QFont::ExtraBold);
    const QString text = m_name.toUpper();
    // Keeps 4 free on each side of the name. A tile 112 wide has a face of 111 and room for 103.
    const qreal room = face.width() - 8;
    const qreal natural = QFontMetricsF(font).horizontalAdvance(text);
    // A name of 125 in a room of 103 is scaled to about 82 %. One of 200 would need 52 %, so it
    // stops at 70 % and is cut with an ellipsis below.
    if (natural > room)
        font.setPointSizeF(font.pointSizeF() * std::max(kShrinkFloor, room / natural));
    painter.setFont(font);
    painter.setPen(l.text);
    const QString shown = QFontMetricsF(font).elidedText(text, Qt::ElideRight, room);
    painter.drawText(face, Qt::AlignCenter | Qt::TextSingleLine, shown);
}

} // namespace quorvane
