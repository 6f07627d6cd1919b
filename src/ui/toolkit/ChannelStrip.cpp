#include "ui/toolkit/ChannelStrip.h"

#include "ui/toolkit/DAWButton.h"
#include "ui/toolkit/Rack.h"
#include "ui/toolkit/RackFonts.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <cmath>

namespace quorvane {

namespace {

constexpr int kPlateHeight = 18;

} // namespace

ChannelStrip::ChannelStrip(const QString& name, const QColor& color, qreal width, const QString& muteTitle,
                           bool muteOn, QWidget* fader, QWidget* parent)
    : QWidget(parent), m_name(name), m_color(color)
{
    const QColor buttonColor = muteTitle == QLatin1String("M") ? Rack::current().amber : color;
    m_mute = new DAWButton(muteTitle, muteOn, buttonColor, 30);
    m_plate = new QWidget;
    m_plate->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 6, 0, 6);
    stack->setSpacing(6);
    stack->addWidget(m_mute, 0, Qt::AlignHCenter);
    stack->addWidget(fader, 0, Qt::AlignHCenter);
    stack->addWidget(m_plate, 0, Qt::AlignHCenter);
    setStripWidth(width);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void ChannelStrip::setStripWidth(qreal width)
{
    m_plate->setFixedSize(int(std::round(width - 8)), kPlateHeight);
    setFixedWidth(int(std::round(width)));
}

bool ChannelStrip::nameFits() const
{
    return plateText().whole;
}

ChannelStrip::PlateText ChannelStrip::plateText() const
{
    // The text shrinks to 70 % before it is cut; a name of two words that still does not
    // fit (MUSIC DROP on the narrowest strips) goes on two lines, as small as the plate's
    // height asks, rather than losing its end.
    constexpr qreal kSmallest = 0.7;
    QFont font = RackFonts::label(9, QFont::Black);
    const qreal base = font.pointSizeF();
    const qreal room = m_plate->width() - 4;
    const qreal natural = QFontMetricsF(font).horizontalAdvance(m_name);
    const qreal oneLine = std::max(kSmallest, std::min(1.0, room / natural));
    // Measured again at the size it is drawn in: a shrunken font's hinting can widen it.
    QFont shrunk = font;
    shrunk.setPointSizeF(base * oneLine);
    const QString shown = QFontMetricsF(shrunk).elidedText(m_name, Qt::ElideRight, room);
    const int space = m_name.indexOf(QLatin1Char(' '));
    if (shown == m_name || space < 0)
        return {shrunk, shown, shown == m_name};
    const QString first = m_name.left(space);
    const QString second = m_name.mid(space + 1);
    const auto widest = [&](const QFont& f) {
        const QFontMetricsF metrics(f);
        return std::max(metrics.horizontalAdvance(first), metrics.horizontalAdvance(second));
    };
    // Two lines of capitals stand one line apart and reach one capital's height further.
    const QFontMetricsF metrics(font);
    const qreal tall = metrics.lineSpacing() + metrics.capHeight();
    font.setPointSizeF(base * std::min({1.0, room / widest(font), m_plate->height() / tall}));
    return {font, first + QLatin1Char('\n') + second, widest(font) <= room};
}

void ChannelStrip::paintEvent(QPaintEvent*)
{
    const SkinPalette& skin = Rack::current();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath face;
    face.addRoundedRect(r, 5, 5);
    QLinearGradient steel(r.topLeft(), r.bottomLeft());
    steel.setColorAt(0, skin.steel2);
    steel.setColorAt(1, skin.steel1);
    painter.fillPath(face, steel);
    painter.setPen(QPen(QColor::fromRgbF(0, 0, 0, 0.55), 1));
    painter.drawPath(face);
    painter.setClipPath(face);
    QPainterPath bar;
    bar.addRoundedRect(QRectF(0, 0, width(), 2), 1, 1);
    painter.fillPath(bar, m_color);
    painter.setClipping(false);

    // Name plate.
    const QRectF plate = m_plate->geometry();
    QPainterPath plateShape;
    plateShape.addRoundedRect(plate, 3, 3);
    QColor tint = m_color;
    tint.setAlphaF(0.9);
    painter.fillPath(plateShape, tint);
    const PlateText name = plateText();
    painter.setFont(name.font);
    painter.setPen(QColor::fromRgbF(0, 0, 0, 0.85));
    painter.drawText(plate, Qt::AlignCenter, name.text);
}

} // namespace quorvane
