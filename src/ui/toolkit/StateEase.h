#pragma once

#include <QObject>
#include <QPointer>
#include <QVariantAnimation>

class QWidget;

namespace quorvane {

/// A 0…1 amount that follows a widget's two-way state (pressed, playing) with an ease-out
/// over a set time, repainting the widget on every step, so a face that shrinks or darkens
/// gets there smoothly instead of in one frame. The widget's paint asks for the amount with
/// the state it is painting: the first ask takes the state as it is, later changes ease from
/// wherever the amount stands. Main thread.
class StateEase : public QObject {
    Q_OBJECT
public:
    StateEase(int durationMs, QWidget* widget);

    /// The amount for a widget now painted in state `on` (1 = on); a change starts the ease.
    qreal follow(bool on);
    /// Takes `on` at once, without easing (a widget now showing something else).
    void snap(bool on);
    qreal value() const { return m_value; }
    bool isRunning() const { return m_animation.state() == QAbstractAnimation::Running; }
    int durationMs() const { return m_animation.duration(); }

    /// The ease-out curve: progress at time fraction `t` (0…1).
    static qreal curve(qreal t);

private:
    QPointer<QWidget> m_widget;
    QVariantAnimation m_animation;
    qreal m_value = 0;
    bool m_target = false;
    bool m_known = false;
};

} // namespace quorvane
