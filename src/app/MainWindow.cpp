#include "MainWindow.h"

#include "Brand.h"
#include "ContentView.h"

namespace quorvane {

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent)
{
    setWindowTitle(Brand::displayName());
    setMinimumSize(1180, 720);
    resize(1360, 840);
    setCentralWidget(new ContentView(this));
}

void MainWindow::bringToFront()
{
    setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    show();
    raise();
    activateWindow();
}

} // namespace quorvane
