#include "ui/toolkit/FocusedWheel.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

namespace quorvane {

FocusedWheel& FocusedWheel::instance()
{
    // One filter serves every control; it lives with the application.
    static auto* filter = new FocusedWheel(QCoreApplication::instance());
    return *filter;
}

void FocusedWheel::guard(QWidget* control)
{
    // With wheel focus the wheel would focus the control first and then turn it.
    if (control->focusPolicy() == Qt::WheelFocus)
        control->setFocusPolicy(Qt::StrongFocus);
    control->installEventFilter(&instance());
}

void FocusedWheel::release(QWidget* control)
{
    control->removeEventFilter(&instance());
}

bool FocusedWheel::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::Wheel || static_cast<QWidget*>(watched)->hasFocus())
        return false;
    // Unaccepted, the wheel goes on to the parents, and the scrolling pane takes it.
    event->ignore();
    return true;
}

} // namespace quorvane
