#pragma once

#include "ui/toolkit/SkinPalette.h"

#include <QPalette>
#include <QString>

class QApplication;
class QWidget;

namespace quorvane {

/// How the platform's own controls (line edits, combo boxes, spin boxes, scroll bars, menus,
/// lists and dialogs) take the skin: a QPalette and a style sheet, both generated from the
/// palette record, over the rack's proxy style. The painted rack views do not use either.
class RackTheme {
public:
    static QPalette palette(const SkinPalette& skin);
    /// The platform controls' style sheet with `tint` as the accent (focus frames,
    /// selections, checked items).
    static QString styleSheet(const SkinPalette& skin, const QColor& tint);
    /// Puts the style, palette and style sheet of `Rack::current()` on the application
    /// (tinted amber), and again after every skin change; keyboard focus shows as a ring.
    static void apply(QApplication& app);
    /// Tints the platform controls of one subtree with a palette colour.
    static void rackTinted(QWidget* subtree, const QColor& tint);
};

} // namespace quorvane
