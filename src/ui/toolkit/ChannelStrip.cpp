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
    m_plate->setFixedSize(int(std::round(width - 8)), kPlateHeight);
    m_plate->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 6, 0, 6);
    stack->setSpacing(6);
    stack->addWidget(m_mute, 0, Qt::AlignHCenter);
    stack->addWidget(fader, 0, Qt::AlignHCenter);
    stack->addWidget(m_plate, 0, Qt::AlignHCenter);
    setFixedWidth(int(std::round(width)));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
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

    // Name plate, its text shrinking to 70 % before it is cut.
    const QRectF plate = m_plate->geometry();
    QPainterPath plateShape;
    plateShape.addRoundedRect(plate, 3, 3);
    QColor tint = m_color;
    tint.setAlphaF(0.9);
    painter.fillPath(plateShape, tint);
    QFont font = RackFonts::label(9, QFont::Black);
    const qreal natural = QFontMetricsF(font).horizontalAdvance(m_name);
    const qreal room = plate.width() - 4;
    if (natural > room)
        font.setPointSizeF(font.pointSizeF() * std::max(0.7, room / natural));
    painter.setFont(font);
    painter.setPen(QColor::fromRgbF(0, 0, 0, 0.85));
    const QFontMetricsF metrics(font);
    painter.drawText(plate, Qt::AlignCenter | Qt::TextSingleLine,
                     metrics.elidedText(m_name, Qt::ElideRight, room));
}

} // namespace quorvane
