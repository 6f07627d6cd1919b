#include "app/MainWindow.h"

#include "core/Brand.h"
#include "station/AppState.h"
#include "ui/screens/ContentView.h"

#include <QIcon>

namespace quorvane {

MainWindow::MainWindow(AppState& state, QWidget* parent) : QMainWindow(parent)
{
    setWindowTitle(Brand::displayName());
    setWindowIcon(QIcon::fromTheme(*Brand::info("CFBundleIdentifier"),
                                   QIcon(":/icons/org.quorvane.Quorvane-256.png")));
    setMinimumSize(1180, 720);
    resize(1360, 840);
    const StationStores stores{state.library(),   state.clocks(), state.events(),    state.watchedFolders(),
                               state.engine(),    state.nowPlaying(), state.dj(),    state.streaming(),
                               state.autoStart(), state.stationFX()};
    setCentralWidget(new ContentView(stores, this));
}

void MainWindow::bringToFront()
{
    setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    show();
    raise();
    activateWindow();
}

} // namespace quorvane
