/*
 * Sends one session-bus request to show a file and keeps a fallback, opening its folder, for two
 * cases: no bus connection, where it runs at once, and an error reply, where it runs when the
 * reply arrives.
 */
#include "ui/toolkit/FileManager.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

namespace quorvane {

void showInFileManager(const QString& path)
{
    const QString folder = QFileInfo(path).absolutePath();
    // The folder is captured by value, since the reply handler runs after this function has
    // returned.
    const auto openFolder = [folder] { QDesktopServices::openUrl(QUrl::fromLocalFile(folder)); };
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        openFolder();
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    // ShowItems takes a list of URIs and a startup id, left empty here.
    call << QStringList{QUrl::fromLocalFile(path).toString()} << QString();
    // Asynchronous: a file manager that takes its time to start must not hold up the tick.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), QCoreApplication::instance());
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [openFolder](QDBusPendingCallWatcher* w) {
                         if (QDBusPendingReply<>(*w).isError())
                             openFolder();
                         // Deleted later because the watcher is still emitting its own signal
                         // here.
                         w->deleteLater();
                     });
}

} // namespace quorvane
