/*
 * Eases a number between 0 and 1 towards a two-way state. Paint code calls follow(), which starts
 * the animation on a change; each animation step stores the amount and requests a repaint, which
 * reads it again.
 */
#include "ui/toolkit/StateEase.h"

#include <QEasingCurve>
#include <QWidget>

#include <algorithm>

namespace quorvane {

namespace {

// The usual ease-out: a cubic Bézier through (0, 0), (0.58, 1) and (1, 1).
QEasingCurve easeOut()
{
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0, 0), QPointF(0.58, 1), QPointF(1, 1));
    return curve;
}

} // namespace

StateEase::StateEase(int durationMs, QWidget* widget) : QObject(widget), m_widget(widget)
{
    m_animation.setDuration(durationMs);
    m_animation.setEasingCurve(easeOut());
    connect(&m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_value = v.toReal();
        // The widget may already be gone, hence the guarded pointer.
        if (m_widget)
            m_widget->update();
    });
}

qreal StateEase::curve(qreal t)
{
    static const QEasingCurve shape = easeOut();
    return shape.valueForProgress(std::clamp<qreal>(t, 0, 1));
}

qreal StateEase::follow(bool on)
{
    if (!m_known) {
        // Painted for the first time: the state as it is, nothing to ease from.
        m_known = true;
        m_target = on;
        m_value = on ? 1 : 0;
        return m_value;
    }
    if (on != m_target) {
        m_target = on;
        m_animation.stop();
        // Starting from the present amount avoids a jump: reversed at 0.4, it runs from 0.4 to 0
        // over the full duration.
        m_animation.setStartValue(m_value);
        m_animation.setEndValue(on ? 1.0 : 0.0);
        m_animation.start();
    }
    return m_value;
}

void StateEase::snap(bool on)
{
    // Stopped first, or a running ease would overwrite the new amount.
    m_animation.stop();
    m_known = true;
    m_target = on;
    m_value = on ? 1 : 0;
    if (m_widget)
        m_widget->update();
}

} // namespace quorvane
