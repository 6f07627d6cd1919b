/*
 * Draws a button as a lamp followed by a one-line caption. The lamp follows setLit() alone; no
 * click handling here changes it. sizeHint() and paintEvent() use the same offsets and must be
 * changed together.
 */
#include "ui/screens/carts/CartMusicChoice.h"

#include "ui/toolkit/LED.h"
#include "ui/toolkit/Rack.h"
#include "ui/toolkit/RackFonts.h"

#include <QFontMetrics>
#include <QPainter>

namespace quorvane {

namespace {
constexpr qreal kLamp = 9;
constexpr int kGap = 8;
// Room on the left for the lamp's glow.
constexpr int kLead = 3;
} // namespace

CartMusicChoice::CartMusicChoice(const QString& caption, QWidget* parent) : QAbstractButton(parent)
{
    setText(caption);
    setAccessibleName(caption);
    setFont(RackFonts::system(12, QFont::Normal));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
}

void CartMusicChoice::setLit(bool lit)
{
    if (lit == m_lit)
        return;
    m_lit = lit;
    // The lamp is only painted, so this text is what tells assistive tools about the state.
    setAccessibleDescription(lit ? tr("selected") : QString());
    update();
}

QSize CartMusicChoice::sizeHint() const
{
    const QFontMetrics metrics(font());
    // The caption starts at 3 + 9 + 8 = 20 pixels and has 4 to spare after it. The height is at
    // least 16 + 4 = 20.
    return {kLead + int(kLamp) + kGap + metrics.horizontalAdvance(text()) + 4,
            std::max(metrics.height(), 16) + 4};
}

void CartMusicChoice::paintEvent(QPaintEvent*)
{
    const SkinPalette& skin = Rack::current();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal middle = height() / 2.0;
    LED::paint(p, QPointF(kLead + kLamp / 2, middle), kLamp, m_lit, skin.amber);
    p.setPen(skin.textPrimary);
    p.setFont(font());
    const int x = kLead + int(kLamp) + kGap;
    p.drawText(QRect(x, 0, width() - x, height()), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
               text());
}

} // namespace quorvane
