#pragma once

#include <QAccessibleWidget>
#include <QPointer>

#include <map>

namespace quorvane {

class RackTabBar;

/// How assistive technology sees a painted tab strip: a page tab list whose children are
/// its tabs, each a page tab named by its title, selected when it is the strip's selection,
/// and pressed (chosen) through its press action, as a click would.
class RackTabBarAccessible : public QAccessibleWidget {
public:
    explicit RackTabBarAccessible(RackTabBar* bar);
    ~RackTabBarAccessible() override;

    /// Lets Qt's accessibility find this interface for every tab strip (once; again does nothing).
    static void install();

    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override;

private:
    RackTabBar* bar() const;

    /// The tabs' interfaces, made as they are asked for and kept by Qt's registry until the
    /// strip's interface goes.
    mutable std::map<int, QAccessible::Id> m_tabs;
};

} // namespace quorvane
