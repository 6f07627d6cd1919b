#include "ui/toolkit/VerticalScroll.h"

#include <QScrollArea>

namespace quorvane {

QScrollArea* verticalScroll(QWidget* content, QWidget* parent)
{
    auto* pane = new QScrollArea(parent);
    pane->setFrameShape(QFrame::NoFrame);
    pane->setWidgetResizable(true);
    pane->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    pane->viewport()->setAutoFillBackground(false);
    pane->setWidget(content);
    // After setWidget, which turns the content's own background on: the panel shows through.
    content->setAutoFillBackground(false);
    return pane;
}

} // namespace quorvane
