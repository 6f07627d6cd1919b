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
    content->setAutoFillBackground(false);
    pane->setWidget(content);
    return pane;
}

} // namespace quorvane
