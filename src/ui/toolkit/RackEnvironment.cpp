/*
 * Stores each value as a dynamic property on the widget it was set on and copies nothing down. A
 * getter climbs the parents at the moment of the call, so a reparented widget reads its new
 * ancestors' values next time.
 */
#include "ui/toolkit/RackEnvironment.h"

#include <QVariant>
#include <QWidget>

namespace quorvane {

namespace {

constexpr const char* kScale = "rackScale";
constexpr const char* kFill = "rackPanelFill";
constexpr const char* kWide = "rackPanelWide";

QVariant inherited(const QWidget* widget, const char* name)
{
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        const QVariant v = w->property(name);
        // Validity decides, not the value: an explicit false on an inner widget ends the climb and
        // hides an ancestor's true.
        if (v.isValid())
            return v;
    }
    return {};
}

} // namespace

void RackEnvironment::setScale(QWidget* subtree, double scale)
{
    subtree->setProperty(kScale, scale);
}
void RackEnvironment::setPanelFill(QWidget* subtree, bool on)
{
    subtree->setProperty(kFill, on);
}
void RackEnvironment::setPanelWide(QWidget* subtree, bool on)
{
    subtree->setProperty(kWide, on);
}

double RackEnvironment::scale(const QWidget* widget)
{
    const QVariant v = inherited(widget, kScale);
    return v.isValid() ? v.toDouble() : 1.0;
}

bool RackEnvironment::panelFill(const QWidget* widget)
{
    return inherited(widget, kFill).toBool();
}
bool RackEnvironment::panelWide(const QWidget* widget)
{
    return inherited(widget, kWide).toBool();
}

} // namespace quorvane
