/*
 * Fills its space with a translucent, dashed well and the given name centred in capitals.
 */
#include "ui/screens/shell/ScreenPlaceholder.h"

#include "ui/toolkit/Rack.h"
#include "ui/toolkit/RackFonts.h"

#include <QPainter>
#include <QPainterPath>

namespace quorvane {

ScreenPlaceholder::ScreenPlaceholder(const QString& name, QWidget* parent) : QWidget(parent), m_name(name)
{
    setObjectName(QStringLiteral("placeholder"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void ScreenPlaceholder::paintEvent(QPaintEvent*)
{
    const SkinPalette& skin = Rack::current();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath well;
    const qreal radius = std::min<qreal>(skin.radius, 8);
    // An inset of 4.5 leaves 4 points clear around the 1-point outline, half of which falls
    // outside the path.
    well.addRoundedRect(QRectF(rect()).adjusted(4.5, 4.5, -4.5, -4.5), radius, radius);
    // The colour is copied because the palette is a shared constant; only the copy becomes
    // translucent.
    QColor face = skin.steel0;
    face.setAlphaF(0.55);
    painter.fillPath(well, face);
    painter.setPen(QPen(skin.hairline, 1, Qt::DashLine));
    painter.drawPath(well);
    painter.setPen(skin.textDim);
    painter.setFont(RackFonts::label(11, QFont::Bold));
    // Capitals are applied only when drawing, so name() still returns the text as it was given.
    painter.drawText(rect(), Qt::AlignCenter, m_name.toUpper());
}

} // namespace quorvane
