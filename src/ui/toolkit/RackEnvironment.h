#pragma once

class QWidget;

namespace quorvane {

/// Values a screen sets on a widget for its whole subtree, read by the rack views below it:
/// the rack scale (rack buttons, toggles and DAW buttons grow with it), and whether rack
/// panels stretch to the width (wide) or to all the space (fill) offered.
class RackEnvironment {
public:
    static void setScale(QWidget* subtree, double scale);
    static void setPanelFill(QWidget* subtree, bool on);
    static void setPanelWide(QWidget* subtree, bool on);

    /// The value set on the widget or its nearest ancestor; 1, false and false by default.
    static double scale(const QWidget* widget);
    static bool panelFill(const QWidget* widget);
    static bool panelWide(const QWidget* widget);
};

} // namespace quorvane
