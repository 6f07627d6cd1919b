#pragma once

#include "control/ControlSurface.h"

#include <QObject>

#include <optional>

namespace quorvane {

/// The window's filter on the whole application: it hands each key press to the control
/// surface (ControlSurface::keyDown()) and swallows the keys that were used. It lives with
/// the window rather than the surface because telling a text editor from a button takes Qt
/// Widgets, which the headless station below never links.
///
/// A key is decided when Qt first asks whether it overrides shortcuts (ShortcutOverride):
/// a used key accepts that, so no QShortcut on the same keys fires, and the key press that
/// follows is swallowed. A press that comes without that question is decided on its own.
///
/// Thread contract: main thread.
class KeyMonitor : public QObject {
    Q_OBJECT
public:
    explicit KeyMonitor(ControlSurface& surface, QObject* parent = nullptr);

    /// What has the keyboard focus now: a text editor, a password field or anything else.
    static ControlSurface::KeyFocus currentFocus();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Decided {
        int key;
        int modifiers;
        bool used;
    };

    ControlSurface& m_surface;
    /// The key of the last ShortcutOverride and what was decided for it.
    std::optional<Decided> m_decided;
};

} // namespace quorvane
