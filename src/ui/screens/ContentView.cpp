#include "ContentView.h"

namespace quorvane {

ContentView::ContentView(QWidget* parent) : QWidget(parent)
{
    setObjectName("ContentView");
}

} // namespace quorvane
