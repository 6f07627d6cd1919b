/*
 * Lays out the main window's content and replaces parts of it as the tab or the skin changes.
 * build() makes a fresh tree and ends in showScreen(), which fills the screen area for the
 * selected tab; setTab() swaps that screen alone. A skin change queues a rebuild(), which retires
 * the old tree and calls build() again. m_tab lies outside the tree and so carries the selection
 * across.
 */
#include "ui/screens/ContentView.h"

#include "ui/screens/shell/DemoWelcomeBanner.h"
#include "ui/screens/shell/TabScreens.h"
#include "ui/screens/shell/TransportBar.h"
#include "ui/toolkit/Rack.h"
#include "ui/toolkit/RackBackground.h"
#include "ui/toolkit/RackTabBar.h"

#include <QDialog>
#include <QVBoxLayout>

namespace quorvane {

namespace {
constexpr int kRowSpacing = 10;
constexpr int kTopInset = 10;
constexpr int kSideInset = 12;
} // namespace

ContentView::ContentView(const StationStores& stores, QWidget* parent) : QWidget(parent), m_stores(stores)
{
    setObjectName(QStringLiteral("ContentView"));
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    build();
    // Queued: the skin's other listeners (the platform controls' palette) go first, and
    // a screen that asked for the change is not deleted under its own feet.
    connect(&Rack::notifier(), &Rack::skinChanged, this, [this] {
        // Several skin changes before the event loop runs lead to one rebuild. rebuild() clears
        // the flag first, so a change during it queues another.
        if (m_rebuildQueued)
            return;
        m_rebuildQueued = true;
        QMetaObject::invokeMethod(
            this, [this] { rebuild(); }, Qt::QueuedConnection);
    });
}

void ContentView::build()
{
    m_tree = new RackBackground(this);
    layout()->addWidget(m_tree);
    auto* column = new QVBoxLayout(m_tree);
    column->setContentsMargins(0, kTopInset, 0, 0);
    column->setSpacing(kRowSpacing);

    // Above the transport bar, and no room at all while it is hidden.
    column->addWidget(new DemoWelcomeBanner(m_stores.demoStation, m_stores.dj, m_stores.library, m_tree));
    m_transport = new TransportBar(m_stores, m_tree);
    column->addWidget(m_transport);

    QVector<RackTabBar::Tab> tabs;
    for (AppTab tab : allAppTabs())
        tabs.push_back({QVariant::fromValue(static_cast<int>(tab)), stripSymbol(tab), stripLabel(tab)});
    m_tabBar = new RackTabBar(tabs, static_cast<int>(m_tab), Rack::current().amber, m_tree);
    m_tabBar->setObjectName(QStringLiteral("tabStrip"));
    auto* strip = new QHBoxLayout;
    strip->setContentsMargins(kSideInset, 0, kSideInset, 0);
    strip->addWidget(m_tabBar);
    column->addLayout(strip);
    connect(m_tabBar, &RackTabBar::selectionChanged, this,
            [this](const QVariant& value) { setTab(static_cast<AppTab>(value.toInt())); });

    m_screenArea = new QWidget(m_tree);
    m_screenArea->setObjectName(QStringLiteral("screenArea"));
    auto* area = new QVBoxLayout(m_screenArea);
    area->setContentsMargins(kSideInset, 0, kSideInset, kSideInset);
    column->addWidget(m_screenArea, 1);
    // After a skin change this still points into the old tree, which is waiting for deleteLater().
    // Without the reset, showScreen() would delete that screen right away.
    m_screen = nullptr;
    showScreen();
}

void ContentView::rebuild()
{
    m_rebuildQueued = false;
    RackBackground* old = m_tree;
    // Its dialogs close first, so none is left open over a tree that is going.
    for (QDialog* dialog : old->findChildren<QDialog*>())
        dialog->reject();
    layout()->removeWidget(old);
    old->hide();
    old->deleteLater();
    build();
    Q_EMIT rebuilt();
}

void ContentView::setTab(AppTab tab)
{
    if (tab == m_tab)
        return;
    // Set before the strip is told, so that a selectionChanged sent back by setSelection() ends at
    // the check above.
    m_tab = tab;
    m_tabBar->setSelection(static_cast<int>(tab));
    showScreen();
}

void ContentView::showScreen()
{
    // The old screen goes before the new one is made, so the two never share the area. On a fresh
    // tree the pointer is null and the delete does nothing.
    delete m_screen;
    m_screen = TabScreens::make(m_tab, m_stores, m_screenArea);
    m_screenArea->layout()->addWidget(m_screen);
}

} // namespace quorvane
