#include "control/KeyMonitor.h"

#include <QGuiApplication>
#include <QKeyEvent>

namespace quorvane {

KeyMonitor::KeyMonitor(ControlSurface& surface, QObject* parent) : QObject(parent), m_surface(surface) {}

ControlSurface::KeyFocus KeyMonitor::currentFocus()
{
    const QObject* focus = QGuiApplication::focusObject();
    if (!focus)
        return ControlSurface::KeyFocus::other;
    if (focus->inherits("QLineEdit")) {
        // QLineEdit::Normal is 0; every other echo mode hides what is typed.
        return focus->property("echoMode").toInt() != 0 ? ControlSurface::KeyFocus::password
                                                        : ControlSurface::KeyFocus::text;
    }
    if (focus->inherits("QTextEdit") || focus->inherits("QPlainTextEdit") ||
        focus->inherits("QAbstractSpinBox") ||
        (focus->inherits("QComboBox") && focus->property("editable").toBool()))
        return ControlSurface::KeyFocus::text;
    return ControlSurface::KeyFocus::other;
}

bool KeyMonitor::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::ShortcutOverride && type != QEvent::KeyPress)
        return false;
    // A key goes to the window first, which passes it on to its focus widget: deciding once,
    // at the widget, keeps one press one action.
    if (!watched->isWidgetType())
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    const int modifiers = (key->modifiers() & kBindingModifiers).toInt();
    if (type == QEvent::KeyPress && m_decided && m_decided->key == key->key() &&
        m_decided->modifiers == modifiers) {
        const bool used = m_decided->used;
        m_decided.reset();
        if (used)
            key->accept();
        return used;
    }
    const bool used = m_surface.keyDown(key->key(), key->modifiers(), key->isAutoRepeat(), currentFocus());
    if (type == QEvent::ShortcutOverride)
        m_decided = Decided{key->key(), modifiers, used};
    if (used)
        key->accept();
    return used;
}

} // namespace quorvane
