/*
 * Wraps Fusion and overrides a few metrics and hints, passing the rest through. Widgets that
 * change value on the wheel are given to FocusedWheel when the style is applied and taken back
 * when it is removed.
 */
#include "ui/toolkit/RackStyle.h"

#include "ui/toolkit/FocusedWheel.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QStyleFactory>

namespace quorvane {

// The proxy takes ownership of the style created here.
RackStyle::RackStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

namespace {

// Covers date and time editors too, as they derive from QAbstractSpinBox.
bool takesTheWheel(const QWidget* widget)
{
    return qobject_cast<const QComboBox*>(widget) || qobject_cast<const QAbstractSpinBox*>(widget);
}

} // namespace

void RackStyle::polish(QWidget* widget)
{
    QProxyStyle::polish(widget);
    if (takesTheWheel(widget))
        FocusedWheel::guard(widget);
}

// Undoes polish in reverse order; both use the same test, so a guarded widget is also released.
void RackStyle::unpolish(QWidget* widget)
{
    if (takesTheWheel(widget))
        FocusedWheel::release(widget);
    QProxyStyle::unpolish(widget);
}

int RackStyle::pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const
{
    switch (metric) {
    case PM_ScrollBarExtent:
        return 10;
    case PM_DefaultFrameWidth:
        return 1;
    default:
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
}

int RackStyle::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                         QStyleHintReturn* returnData) const
{
    switch (hint) {
    case SH_ScrollBar_Transient:
        // Keeps scroll bars in place rather than fading out when idle.
        return 0;
    case SH_DialogButtonBox_ButtonsHaveIcons:
        return 0;
    default:
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
}

} // namespace quorvane
