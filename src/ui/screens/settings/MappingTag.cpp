/*
 * Draws a binding slot as a rounded tag whose text and colours depend on two values, the binding's
 * label and the learning flag. Each setter stores its value, renews the button's text and asks for
 * a repaint, and paintEvent() works out the look from both.
 */
#include "ui/screens/settings/MappingTag.h"

#include "ui/toolkit/Rack.h"
#include "ui/toolkit/RackFonts.h"

#include <QPainter>

namespace quorvane {

namespace {
constexpr int kWidth = 160;
constexpr int kHeight = 24;
constexpr qreal kRadius = 4;
} // namespace

MappingTag::MappingTag(const QString& prompt, const QColor& color, QWidget* parent)
    : QAbstractButton(parent), m_prompt(prompt), m_color(color)
{
    setFixedSize(kWidth, kHeight);
    setCursor(Qt::PointingHandCursor);
    setText(shownText());
}

void MappingTag::setBinding(const QString& label)
{
    // The owner sets every tag again at each refresh; leaving early here spares the unchanged ones
    // a repaint.
    if (label == m_binding)
        return;
    m_binding = label;
    setText(shownText());
    update();
}

void MappingTag::setLearning(bool learning)
{
    if (learning == m_learning)
        return;
    m_learning = learning;
    setText(shownText());
    update();
}

QString MappingTag::shownText() const
{
    // Learning goes before the binding, so a bound slot that is being learned anew reads "PRESS…"
    // and not its old label.
    if (m_learning)
        return QStringLiteral("PRESS…");
    return isBound() ? m_binding : m_prompt;
}

QSize MappingTag::sizeHint() const
{
    return {kWidth, kHeight};
}

void MappingTag::paintEvent(QPaintEvent*)
{
    const SkinPalette& skin = Rack::current();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // A pen 1 wide is centred on its path. Running the path from 0.5 to 159.5 makes the outline
    // fill whole pixels and keeps it inside the widget.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QColor outline = skin.hairline;
    if (isBound()) {
        outline = m_color;
        outline.setAlphaF(0.6);
    }
    p.setPen(QPen(outline, 1));
    p.setBrush(m_learning ? m_color : skin.steel2);
    p.drawRoundedRect(box, kRadius, kRadius);

    p.setFont(RackFonts::label(11, QFont::Bold));
    p.setPen(m_learning ? QColor(Qt::black) : isBound() ? m_color : skin.textDim);
    // Of the box's 159, 147 are left for the text; a longer label ends in an ellipsis.
    const QRectF inside = box.adjusted(6, 0, -6, 0);
    p.drawText(inside, Qt::AlignCenter | Qt::TextSingleLine,
               p.fontMetrics().elidedText(shownText(), Qt::ElideRight, int(inside.width())));
}

} // namespace quorvane
