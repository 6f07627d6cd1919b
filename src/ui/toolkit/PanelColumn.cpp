/*
 * Stacks panels in a resizable scroll area and keeps a stretch as the last layout item, so new
 * panels go in just above it and unused height collects below them.
 */
#include "ui/toolkit/PanelColumn.h"

#include "ui/toolkit/RackEnvironment.h"

#include <QVBoxLayout>

namespace quorvane {

PanelColumn::PanelColumn(int height, QWidget* parent) : QScrollArea(parent)
{
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    auto* content = new QWidget;
    content->setAutoFillBackground(false);
    content->setMinimumHeight(height);
    RackEnvironment::setPanelWide(content, true);
    m_stack = new QVBoxLayout(content);
    m_stack->setContentsMargins(6, 6, 6, 6);
    m_stack->setSpacing(10);
    m_stack->addStretch(1);
    setWidget(content);
    viewport()->setAutoFillBackground(false);
}

void PanelColumn::addPanel(QWidget* panel, bool fills)
{
    // The index is taken before the insertion: with two panels and the stretch, count() is 3, so
    // the new panel lands at 2 and the stretch moves to 3.
    m_stack->insertWidget(m_stack->count() - 1, panel, fills ? 1 : 0);
    if (fills) {
        RackEnvironment::setPanelFill(panel, true);
        // The space below goes to the panel, not to the stretch that keeps the others up.
        m_stack->setStretch(m_stack->count() - 1, 0);
    }
}

} // namespace quorvane
