#pragma once

#include "ui/screens/StationStores.h"
#include "ui/screens/shell/AppTab.h"

#include <QPointer>
#include <QWidget>

namespace quorvane {

class RackBackground;
class RackTabBar;
class TransportBar;

/// The root view of the main window: over the rack background, a column of the transport
/// bar, the tab strip and the selected tab's screen. Only that screen exists; choosing
/// another tab discards it with whatever it held. The selection starts at ON AIR on every
/// start and lives here, so it survives a skin change, which rebuilds everything below the
/// root in the new palette. Main thread.
class ContentView : public QWidget {
    Q_OBJECT
public:
    explicit ContentView(const StationStores& stores, QWidget* parent = nullptr);

    AppTab tab() const { return m_tab; }
    void setTab(AppTab tab);

    /// The selected tab's screen, the strip and the bar of the tree in force.
    QWidget* screen() const { return m_screen; }
    RackTabBar* tabBar() const { return m_tabBar; }
    TransportBar* transportBar() const { return m_transport; }

Q_SIGNALS:
    /// The tree below the root was built again (after a skin change).
    void rebuilt();

private:
    void build();
    void rebuild();
    void showScreen();

    StationStores m_stores;
    AppTab m_tab = AppTab::onAir;
    QPointer<RackBackground> m_tree;
    TransportBar* m_transport = nullptr;
    RackTabBar* m_tabBar = nullptr;
    QWidget* m_screenArea = nullptr;
    QWidget* m_screen = nullptr;
    bool m_rebuildQueued = false;
};

} // namespace quorvane
