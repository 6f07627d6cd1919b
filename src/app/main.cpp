// The entry point: hand over to a copy that already runs, else build the station and open
// its window. The program quits when the window closes; every store has already written
// its state by then.
#include "app/MainWindow.h"
#include "app/SingleInstance.h"
#include "core/Brand.h"
#include "station/AppState.h"

#include <QApplication>

int main(int argc, char** argv)
{
    using namespace quorvane;
    QApplication app(argc, argv);
    QApplication::setApplicationName(Brand::displayName());
    QApplication::setApplicationVersion(*Brand::info("CFBundleShortVersionString"));
    QGuiApplication::setDesktopFileName(*Brand::info("CFBundleIdentifier"));

    // Before anything is built: a second launch only raises the first copy's window.
    SingleInstance instance;
    if (!instance.claim()) {
        instance.askRunningCopyToRaise();
        return 0;
    }

    QApplication::setQuitOnLastWindowClosed(true);
    AppState state;
    MainWindow window(state);
    QObject::connect(&instance, &SingleInstance::raiseRequested, &window, [&window] {
        qInfo("A second launch asked for the window; bringing it to the front.");
        window.bringToFront();
    });
    window.show();
    return app.exec();
}
