// The entry point: answer --version and --help, hand over to a copy that already runs,
// else build the station and open its window. The program quits when the window closes or
// when SIGTERM, SIGINT or SIGHUP arrives; either way the event loop ends, and the stores,
// the database, the lock and the socket are put away as the objects below go.
#include "app/MainWindow.h"
#include "app/QuitSignals.h"
#include "app/SingleInstance.h"
#include "core/AppPaths.h"
#include "core/Brand.h"
#include "core/HeapPolicy.h"
#include "station/AppState.h"
#include "ui/toolkit/RackTheme.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>

#include <cstdio>
#include <optional>
#include <string_view>
#include <utility>

namespace {

/// Answers the options that need no display and no station; nullopt to start the program.
std::optional<int> answerOptions(int argc, char** argv)
{
    const QByteArray name = quorvane::Brand::displayName().toUtf8();
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--version") {
            std::printf("%s %s\n", name.constData(), QUORVANE_VERSION);
            return 0;
        }
        if (arg == "--help" || arg == "-h") {
            // The folders as this run would use them, so XDG_DATA_HOME and XDG_CONFIG_HOME show.
            const QByteArray station = QDir::toNativeSeparators(quorvane::AppPaths::appFolder()).toUtf8();
            const QByteArray settings =
                QDir::toNativeSeparators(QFileInfo(quorvane::AppPaths::defaultsPath()).path()).toUtf8();
            std::printf("Usage: quorvane [--version] [--help]\n"
                        "Runs the on-air output of a radio station in one window.\n"
                        "Only one copy runs per user: starting it again brings that copy to the front.\n"
                        "SIGTERM, SIGINT or SIGHUP end it as closing the window does.\n"
                        "The station lives in %s, its settings in %s.\n",
                        station.constData(), settings.constData());
            return 0;
        }
    }
    return std::nullopt;
}

/// Whether Qt can open a window: a chosen platform, an X display or a Wayland one.
bool hasDisplay(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
        if (std::string_view(argv[i]) == "-platform")
            return true;
    return !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") || !qEnvironmentVariableIsEmpty("DISPLAY") ||
           !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

} // namespace

int main(int argc, char** argv)
{
    using namespace quorvane;
    if (const std::optional<int> answered = answerOptions(argc, argv))
        return *answered;
    if (!hasDisplay(argc, argv)) {
        std::fprintf(stderr,
                     "%s needs a display for its window; on a machine without one, start it "
                     "with xvfb-run.\n",
                     Brand::displayName().toUtf8().constData());
        return 1;
    }

    // Before any thread starts: a day on air must not grow the heap (see HeapPolicy).
    HeapPolicy::applyAtStart();
    QApplication app(argc, argv);
    QApplication::setApplicationName(Brand::displayName());
    QApplication::setApplicationVersion(*Brand::info("CFBundleShortVersionString"));
    QGuiApplication::setDesktopFileName(*Brand::info("CFBundleIdentifier"));

    // From here on a quit signal waits for the event loop, however early it comes.
    QuitSignals quitSignals;
    // Before anything is built: a second launch only raises the first copy's window.
    SingleInstance instance;
    if (!instance.claim()) {
        const QByteArray name = Brand::displayName().toUtf8();
        if (instance.askRunningCopyToRaise())
            std::printf("%s is already running; its window was brought to the front.\n", name.constData());
        else
            std::printf("%s is already running, but it did not answer.\n", name.constData());
        return 0;
    }

    QApplication::setQuitOnLastWindowClosed(true);
    AppState::Options options;
    options.firstRunOffer = true;
    AppState state(std::move(options));
    // After the station's defaults are registered: the stored skin is read from them.
    RackTheme::apply(app);
    MainWindow window(state);
    QObject::connect(&instance, &SingleInstance::raiseRequested, &window, [&window] {
        qInfo("A second launch asked for the window; bringing it to the front.");
        window.bringToFront();
    });
    QObject::connect(&quitSignals, &QuitSignals::quitRequested, &window, [&window](const QString& name) {
        qInfo("%s: closing the station.", qPrintable(name));
        window.close();
        QApplication::quit();
    });
    window.show();
    return app.exec();
}
