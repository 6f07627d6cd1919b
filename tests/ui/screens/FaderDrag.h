#pragma once

#include "ui/toolkit/VFader.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTest>

namespace quorvane::test {

/// Drags the fader's cap so that it writes `value` (to within a float), as a hand would:
/// press on the cap, one move by a fractional distance, release.
inline void dragTo(VFader& fader, float value)
{
    const auto& c = fader.config();
    const qreal from = FaderTaper::position(c.taper, fader.value(), c.range);
    const qreal to = FaderTaper::position(c.taper, value, c.range);
    const QPointF start = fader.capRect().center();
    const QPointF end = start - QPointF(0, (to - from) * fader.travel());
    QMouseEvent press(QEvent::MouseButtonPress, start, fader.mapToGlobal(start), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&fader, &press);
    QMouseEvent move(QEvent::MouseMove, end, fader.mapToGlobal(end), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(&fader, &move);
    QMouseEvent release(QEvent::MouseButtonRelease, end, fader.mapToGlobal(end), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(&fader, &release);
}

inline void doubleClick(VFader& fader)
{
    QTest::mouseDClick(&fader, Qt::LeftButton, {}, fader.capRect().center().toPoint());
}

} // namespace quorvane::test
