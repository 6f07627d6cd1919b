#pragma once

#include <QPointer>
#include <QWidget>

namespace quorvane {

/// Shows which control has the keyboard's focus: a ring in the skin's accent just outside it,
/// drawn above its neighbours. It shows when focus moves by the keyboard (Tab, a shortcut) and
/// goes when the mouse chooses, so a key pressed with Space is never pressed blind. One ring
/// serves every control, the painted ones included; it follows its control as it moves,
/// resizes, hides or goes.
class RackFocusRing : public QWidget {
    Q_OBJECT
public:
    /// Starts following the application's focus (once; again does nothing).
    static void install();
    /// The control the ring stands around, none while it is hidden.
    static QWidget* target();
    /// Rings `now`, which has just taken focus for `reason`, when the keyboard moved it
    /// there; otherwise (none, another reason) the ring goes.
    static void follow(QWidget* now, Qt::FocusReason reason);

    /// Room between the control and the ring, and the ring's width, in pixels.
    static constexpr int kGap = 1;
    static constexpr qreal kWidth = 2;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit RackFocusRing(QWidget* control);
    void place();

    QPointer<QWidget> m_control;
};

} // namespace quorvane
