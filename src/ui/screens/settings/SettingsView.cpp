/*
 * Builds the settings screen from three columns and gives each its share of the width on every
 * resize. The constructor creates the columns first and then fills them with panels, each handed
 * just the stores it works on. No layout manager is involved: resizeEvent() places the columns by
 * hand from columnWidths().
 */
#include "ui/screens/settings/SettingsView.h"

#include "ui/screens/settings/AppearanceSettingsPanel.h"
#include "ui/screens/settings/AutoDJRulesPanel.h"
#include "ui/screens/settings/AutoStartPanel.h"
#include "ui/screens/settings/ControlSurfacePanel.h"
#include "ui/screens/settings/DatabasePanel.h"
#include "ui/screens/settings/DemoSettingsPanel.h"
#include "ui/screens/settings/OutputPanel.h"
#include "ui/screens/settings/SilencePanel.h"
#include "ui/toolkit/PanelColumn.h"

#include <QResizeEvent>

namespace quorvane {

std::array<int, 3> SettingsView::columnWidths(int width)
{
    const int third = width / 3;
    // The last column takes the rounding remainder, so the three always add up to the full width:
    // 1000 gives 333, 333 and 334.
    return {third, third, width - 2 * third};
}

SettingsView::SettingsView(const StationStores& stores, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("SettingsView"));
    for (PanelColumn*& column : m_columns)
        column = new PanelColumn(0, this);
    m_columns[0]->addPanel(new AutoDJRulesPanel(stores.dj));
    m_columns[0]->addPanel(new AutoStartPanel(stores.autoStart, stores.streaming), true);
    m_columns[1]->addPanel(new OutputPanel(stores.engine, stores.outputChoice, stores.headphones));
    m_columns[1]->addPanel(new AppearanceSettingsPanel);
    m_columns[1]->addPanel(new ControlSurfacePanel(stores.controls));
    m_columns[1]->addPanel(new SilencePanel(stores.library), true);
    m_columns[2]->addPanel(new DatabasePanel(stores.storage));
    m_columns[2]->addPanel(new DemoSettingsPanel(stores.demoStation));
}

void SettingsView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const std::array<int, 3> widths = columnWidths(width());
    int x = 0;
    for (size_t i = 0; i < m_columns.size(); ++i) {
        m_columns[i]->setGeometry(x, 0, widths[i], height());
        // Content shorter than the view is stretched to its height, while taller content keeps its
        // size and scrolls.
        m_columns[i]->widget()->setMinimumHeight(height());
        x += widths[i];
    }
}

} // namespace quorvane
