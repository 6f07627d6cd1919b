#pragma once

#include <QObject>

class QWidget;

namespace quorvane {

/// Keeps the mouse wheel from changing a picker or stepper the operator has not chosen:
/// without focus, such a control passes the wheel on to the pane around it, which scrolls.
/// Scrolling a long list of pickers (a clock's slots) otherwise rewrites whichever one the
/// pointer crosses, and the change saves itself. The program's style puts this on every
/// combo box and spin box it polishes.
class FocusedWheel : public QObject {
    Q_OBJECT
public:
    /// Puts the guard on `control`; a wheel no longer gives it focus either.
    static void guard(QWidget* control);
    static void release(QWidget* control);

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    using QObject::QObject;
    static FocusedWheel& instance();
};

} // namespace quorvane
