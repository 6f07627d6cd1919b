/*
 * Presents a tab strip to assistive technology as a page tab list whose children are the tabs,
 * although no tab is a widget. Qt calls the factory to wrap a strip; the wrapper then makes an
 * object for each tab when first asked and registers it with Qt, keeping the ids until it is
 * destroyed. Tab objects store no copy of titles, places or selection but read them from the strip
 * at each call, and pressing one goes through the strip's setSelection like a click.
 */
#include "ui/toolkit/RackTabBarAccessible.h"

#include "ui/toolkit/RackTabBar.h"

#include <QWidget>
#include <QWindow>

namespace quorvane {

namespace {

/// One tab of a strip. It is no widget: it answers from the strip it belongs to, and is
/// invalid once the strip has gone.
class TabAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    TabAccessible(RackTabBar* bar, int index) : m_bar(bar), m_index(index) {}

    // The other methods test this before using the index, because a client may still hold a tab
    // after its strip is gone.
    bool isValid() const override { return m_bar && m_index < m_bar->count(); }
    // A tab has no QObject behind it; clients reach the strip through parent().
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return m_bar ? m_bar->window()->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override
    {
        return QAccessible::queryAccessibleInterface(m_bar.data());
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessible::Role role() const override { return QAccessible::PageTab; }

    QString text(QAccessible::Text t) const override
    {
        if (!isValid() || (t != QAccessible::Name && t != QAccessible::Description))
            return {};
        return m_bar->tab(m_index).title;
    }
    void setText(QAccessible::Text, const QString&) override {}

    QRect rect() const override
    {
        if (!isValid())
            return {};
        // Tab edges can fall between pixels, so the rectangle is rounded outwards to cover the
        // whole tab: one from 88 to 170.5 is reported as 88 to 171.
        const QRect local = m_bar->tabRect(m_index).toAlignedRect();
        return QRect(m_bar->mapToGlobal(local.topLeft()), local.size());
    }

    QAccessible::State state() const override
    {
        QAccessible::State s;
        if (!isValid())
            return s;
        s.selectable = true;
        s.selected = m_bar->selection() == m_bar->tab(m_index).value;
        s.invisible = !m_bar->isVisible();
        s.disabled = !m_bar->isEnabled();
        return s;
    }

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        // The cast matters: the result is an untyped pointer, and with two base classes the action
        // part lies at a different address from the object itself.
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this)
                                                    : nullptr;
    }
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& name) override
    {
        // A disabled strip ignores the action, just as it would ignore a click.
        if (name == pressAction() && isValid() && m_bar->isEnabled())
            m_bar->setSelection(m_bar->tab(m_index).value);
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    // Becomes null by itself when the strip is destroyed.
    QPointer<RackTabBar> m_bar;
    int m_index;
};

QAccessibleInterface* factory(const QString& className, QObject* object)
{
    // The name must match the class with its namespace, and it is what makes the cast below valid.
    // Null for any other class leaves Qt to find another interface for it.
    if (className == QLatin1String("quorvane::RackTabBar") && object && object->isWidgetType())
        return new RackTabBarAccessible(static_cast<RackTabBar*>(object));
    return nullptr;
}

} // namespace

RackTabBarAccessible::RackTabBarAccessible(RackTabBar* bar) : QAccessibleWidget(bar, QAccessible::PageTabList)
{}

RackTabBarAccessible::~RackTabBarAccessible()
{
    // Registered interfaces belong to Qt's cache, so they are deleted through their ids and not
    // directly.
    for (const auto& [index, id] : m_tabs)
        QAccessible::deleteAccessibleInterface(id);
}

void RackTabBarAccessible::install()
{
    // A static local is initialised once, so the factory is installed a single time however many
    // strips are made.
    static const bool installed = [] {
        QAccessible::installFactory(factory);
        return true;
    }();
    Q_UNUSED(installed);
}

RackTabBar* RackTabBarAccessible::bar() const
{
    return static_cast<RackTabBar*>(widget());
}

int RackTabBarAccessible::childCount() const
{
    return bar()->count();
}

QAccessibleInterface* RackTabBarAccessible::child(int index) const
{
    if (index < 0 || index >= bar()->count())
        return nullptr;
    // Each index is registered once and then looked up, so repeated questions about a tab give the
    // same object and id.
    auto found = m_tabs.find(index);
    if (found == m_tabs.end())
        found =
            m_tabs.emplace(index, QAccessible::registerAccessibleInterface(new TabAccessible(bar(), index)))
                .first;
    return QAccessible::accessibleInterface(found->second);
}

int RackTabBarAccessible::indexOfChild(const QAccessibleInterface* child) const
{
    // Finds tabs that child() has already handed out; anything else gives -1.
    for (const auto& [index, id] : m_tabs)
        if (QAccessible::accessibleInterface(id) == child)
            return index;
    return -1;
}

QAccessibleInterface* RackTabBarAccessible::childAt(int x, int y) const
{
    // The point comes in screen coordinates, while tabRect works in the strip's own. A point
    // between two tabs yields null.
    const QPointF at = bar()->mapFromGlobal(QPoint(x, y));
    for (int i = 0; i < bar()->count(); ++i)
        if (bar()->tabRect(i).contains(at))
            return child(i);
    return nullptr;
}

} // namespace quorvane
