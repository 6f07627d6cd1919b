#pragma once

#include "ui/toolkit/SkinPalette.h"
#include "ui/toolkit/StationSkin.h"

#include <QObject>

namespace quorvane {

/// The palette in force for the whole program. It is taken from the user default
/// "stationSkin" on first read (the rack skin when nothing or an unknown name is stored) and
/// changes only through setSkin(). Views read it while they are built; the window's root
/// listens to skinChanged() and rebuilds its views, so nothing else observes the palette.
/// Main thread only.
class Rack : public QObject {
    Q_OBJECT
public:
    static const SkinPalette& current();
    /// Puts the skin's palette in force, stores its raw value under "stationSkin" and
    /// announces the change.
    static void setSkin(StationSkin skin);
    /// The object that announces skin changes.
    static Rack& notifier();
    /// Forgets the palette so the next read takes the stored setting again (a test's fresh
    /// station brings fresh defaults).
    static void reset();

Q_SIGNALS:
    void skinChanged(quorvane::StationSkin skin);

private:
    using QObject::QObject;
};

} // namespace quorvane
