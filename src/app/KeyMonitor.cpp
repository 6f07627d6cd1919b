#include "app/KeyMonitor.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace quorvane {

KeyMonitor::KeyMonitor(ControlSurface& surface, QObject* parent) : QObject(parent), m_surface(surface) {}

ControlSurface::KeyFocus KeyMonitor::currentFocus()
{
    QObject* focus = QGuiApplication::focusObject();
    if (const auto* line = qobject_cast<QLineEdit*>(focus)) {
        // Every echo mode but the normal one hides what is typed.
        return line->echoMode() == QLineEdit::Normal ? ControlSurface::KeyFocus::text
                                                     : ControlSurface::KeyFocus::password;
    }
    const auto* combo = qobject_cast<QComboBox*>(focus);
    if (qobject_cast<QTextEdit*>(focus) || qobject_cast<QPlainTextEdit*>(focus) ||
        qobject_cast<QAbstractSpinBox*>(focus) || (combo && combo->isEditable()))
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
