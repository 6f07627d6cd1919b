/*
 * Builds the window around a station state it does not own: the constructor sets up the frame,
 * passes what stores() gathers to the root view, and last puts the key filter on the application.
 * That filter keeps a reference to the state's control surface, so the state must outlive the
 * window; main() ensures this by declaring it first.
 */
#include "app/MainWindow.h"

#include "app/KeyMonitor.h"
#include "core/Brand.h"
#include "station/AppState.h"
#include "ui/screens/ContentView.h"

#include <QApplication>
#include <QIcon>

namespace quorvane {

MainWindow::MainWindow(AppState& state, QWidget* parent) : QMainWindow(parent)
{
    setWindowTitle(Brand::displayName());
    // The bundled PNG is the fallback for when the icon theme has no icon of that name.
    setWindowIcon(
        QIcon::fromTheme(*Brand::info("CFBundleIdentifier"), QIcon(":/icons/org.quorvane.Quorvane-256.png")));
    setMinimumSize(1180, 720);
    resize(1360, 840);
    setCentralWidget(new ContentView(stores(state), this));
    // Keys bound to actions work in every window of the program, the sheets included; the
    // filter goes with the window, which owns it.
    QApplication::instance()->installEventFilter(new KeyMonitor(state.controls(), this));
}

StationStores MainWindow::stores(AppState& state)
{
    // Designated initialisers must follow the order in which StationStores declares its members,
    // or this does not compile. The one engine supplies four entries: engine, mixer, masterMeter
    // and outputChoice.
    return StationStores{
        .library = state.library(),
        .clocks = state.clocks(),
        .events = state.events(),
        .watchedFolders = state.watchedFolders(),
        .engine = state.engine(),
        .mixer = state.engine().mixer(),
        .masterMeter = state.engine().master(),
        .outputChoice = state.engine(),
        .nowPlaying = state.nowPlaying(),
        .dj = state.dj(),
        .streaming = state.streaming(),
        .autoStart = state.autoStart(),
        .stationFX = state.stationFX(),
        .carts = state.carts(),
        .cartLoader = state.cartLoader(),
        .cartTimers = state.cartTimers(),
        .controls = state.controls(),
        .cuePlayer = state.cuePlayer(),
        .liveMic = state.liveMic(),
        .voiceFX = state.voiceFX(),
        .recorder = state.recorder(),
        .takeFinisher = state.takeFinisher(),
        .inputMeter = state.inputMeter(),
        .stationIDProduction = state.stationIDProduction(),
        .demoStation = state.demoStation(),
        .voiceMonitor = state.voiceMonitor(),
        .soundServer = state.soundServer(),
        .headphones = state.headphones(),
        .storage = state.storage(),
    };
}

void MainWindow::bringToFront()
{
    // Clears just the minimised bit, so a maximised window stays maximised: minimised and
    // maximised (1 | 2) becomes maximised and active (2 | 8).
    setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    show();
    raise();
    activateWindow();
}

} // namespace quorvane
