/*
 * Paints a round lamp and, while it is both on and pulsing, redraws it as the shared PulseClock
 * moves. The setters of the two switches store their value and call follow(), which keeps the
 * clock subscription in step. opacity() and glowOpacity() read the clock's phase at paint time,
 * and the static paint() draws from its arguments alone.
 */
#include "ui/toolkit/LED.h"

#include "ui/toolkit/PulseClock.h"
#include "ui/toolkit/Rack.h"
#include "ui/toolkit/RackGlow.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace quorvane {

namespace {

constexpr qreal kGlowRadius = 5;

} // namespace

LED::LED(bool on, const QColor& color, qreal size, bool pulsing, QWidget* parent)
    : QWidget(parent), m_on(on), m_color(color), m_size(size), m_pulsing(pulsing)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // The connection stays for the lamp's whole life, so the check spares a steady lamp the
    // repaints meant for others.
    connect(&PulseClock::instance(), &PulseClock::phaseChanged, this, [this] {
        if (isBreathing())
            update();
    });
    follow();
}

LED::~LED()
{
    // The clock is handed a pointer to this lamp and must not keep it any longer.
    PulseClock::instance().unsubscribe(this);
}

void LED::setOn(bool on)
{
    m_on = on;
    follow();
}

void LED::setColor(const QColor& color)
{
    m_color = color;
    update();
}

void LED::setPulsing(bool pulsing)
{
    m_pulsing = pulsing;
    follow();
}

void LED::follow()
{
    // Setting an unchanged state repeats the subscribe or unsubscribe call.
    if (isBreathing())
        PulseClock::instance().subscribe(this);
    else
        PulseClock::instance().unsubscribe(this);
    update();
}

qreal LED::opacity() const
{
    return isBreathing() ? 1 - 0.45 * PulseClock::instance().phase() : 1;
}

qreal LED::glowOpacity() const
{
    if (!m_on)
        return 0;
    return m_pulsing ? 0.9 - 0.4 * PulseClock::instance().phase() : 0.9;
}

QSize LED::sizeHint() const
{
    // A lamp of 9 asks for 19 with the glow, 5 on each side, or 11 without.
    const int side = int(std::ceil(m_size + (Rack::current().glow ? 2 * kGlowRadius : 2)));
    return {side, side};
}

void LED::paint(QPainter& painter, QPointF center, qreal size, bool on, const QColor& color, qreal opacity,
                qreal glowOpacity)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Multiplied, so an opacity the caller has set still counts.
    painter.setOpacity(painter.opacity() * opacity);
    const QRectF lamp(center.x() - size / 2, center.y() - size / 2, size, size);
    if (on && Rack::current().glow) {
        QPainterPath circle;
        circle.addEllipse(lamp);
        QColor glow = color;
        glow.setAlphaF(glowOpacity);
        RackGlow::paint(painter, circle, glow, kGlowRadius);
    }
    painter.setBrush(on ? color : QColor::fromRgbF(0, 0, 0, 0.55));
    painter.setPen(QPen(QColor::fromRgbF(0, 0, 0, 0.6), 0.8));
    painter.drawEllipse(lamp);
    painter.restore();
}

void LED::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paint(painter, QRectF(rect()).center(), m_size, m_on, m_color, opacity(), glowOpacity());
}

} // namespace quorvane
