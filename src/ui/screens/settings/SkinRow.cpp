/*
 * Paints one selectable skin as a flat row and places a live swatch widget in the gap its own
 * painting leaves. The constructor and paintEvent() work out their positions from the same
 * constants, so a change to one width must reach both, and the two size hints too. Clicks come
 * from QAbstractButton; the row does not mark itself, it waits for setInForce().
 */
#include "ui/screens/settings/SkinRow.h"

#include "ui/screens/settings/SkinSwatch.h"
#include "ui/toolkit/Rack.h"
#include "ui/toolkit/RackFonts.h"

#include <QPainter>

namespace quorvane {

namespace {
constexpr int kPadH = 10;
constexpr int kMark = 18;
constexpr int kNameWidth = 90;
constexpr int kSpacing = 12;
} // namespace

SkinRow::SkinRow(StationSkin skin, QWidget* parent) : QAbstractButton(parent), m_skin(skin)
{
    setObjectName(rawValue(skin));
    // As wide as the list, and no wider than its minimum when the column is narrow.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(label(skin));
    auto* swatch = new SkinSwatch(quorvane::palette(skin), this);
    // Lands at x = 10 + 18 + 12 + 90 + 12 = 142 and y = (30 - 14) / 2 = 8, the space that
    // paintEvent() skips between name and description.
    swatch->move(kPadH + kMark + kSpacing + kNameWidth + kSpacing, (kHeight - SkinSwatch::kSquare) / 2);
}

void SkinRow::setInForce(bool on)
{
    m_inForce = on;
    // The selected trait for assistive technology.
    setAccessibleDescription(on ? QStringLiteral("selected") : QString());
    update();
}

QSize SkinRow::sizeHint() const
{
    // The fixed parts come to 248 pixels, and 200 more are asked for the description.
    return {kPadH * 2 + kMark + kNameWidth + 6 * SkinSwatch::kSquare + 3 * kSpacing + 200, kHeight};
}

QSize SkinRow::minimumSizeHint() const
{
    return {kPadH * 2 + kMark + kNameWidth + 6 * SkinSwatch::kSquare + 3 * kSpacing, kHeight};
}

void SkinRow::paintEvent(QPaintEvent*)
{
    const SkinPalette& skin = Rack::current();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (m_inForce) {
        QColor tint = skin.amber;
        tint.setAlphaF(0.10);
        p.fillRect(rect(), tint);
    }
    // The mark: a filled ring for the skin in force, an empty one for the others.
    const QRectF mark(kPadH + 2, (kHeight - 14) / 2.0, 14, 14);
    p.setPen(QPen(m_inForce ? skin.amber : skin.textDim, 1.4));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(mark);
    if (m_inForce) {
        p.setPen(Qt::NoPen);
        p.setBrush(skin.amber);
        // Insetting the 14-pixel ring by 3.5 on each side leaves a dot 7 pixels across.
        p.drawEllipse(mark.adjusted(3.5, 3.5, -3.5, -3.5));
    }
    int x = kPadH + kMark + kSpacing;
    p.setPen(skin.textPrimary);
    p.setFont(RackFonts::system(13, m_inForce ? QFont::DemiBold : QFont::Normal));
    p.drawText(QRect(x, 0, kNameWidth, kHeight), Qt::AlignLeft | Qt::AlignVCenter, label(m_skin));
    // Steps over the name and the six swatch squares: 40 + 90 + 12 + 84 + 12 = 238. At the minimum
    // width of 248 the description is left with no room at all.
    x += kNameWidth + kSpacing + 6 * SkinSwatch::kSquare + kSpacing;
    p.setPen(skin.textDim);
    const QFont blurbFont = RackFonts::system(12, QFont::Normal);
    p.setFont(blurbFont);
    const QRect text(x, 0, width() - x - kPadH, kHeight);
    p.drawText(text, Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetrics(blurbFont).elidedText(blurb(m_skin), Qt::ElideRight, text.width()));
}

} // namespace quorvane
