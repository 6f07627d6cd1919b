#pragma once

#include <QApplication>
#include <QWheelEvent>
#include <QWidget>
#include <qtestspontaneevent.h>

namespace quorvane::test {

/// One notch of the mouse wheel, turned down, over the middle of `target`, as the window
/// system delivers it: only such a wheel event goes on to the parents while nobody takes it,
/// and gives focus to a control that takes focus by the wheel.
inline void wheelDown(QWidget* target)
{
    const QPointF at = QRectF(target->rect()).center();
    QWheelEvent wheel(at, target->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    // Delivered as the window system's own (sendEvent would mark it the program's).
    QSpontaneKeyEvent::setSpontaneous(&wheel);
    qApp->notify(target, &wheel);
}

} // namespace quorvane::test
