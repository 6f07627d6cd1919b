#pragma once

#include <QString>

namespace quorvane {

/// Where the station keeps its files on this machine.
namespace AppPaths {
/// The application's folder: "Quorvane" in the user's data folder ($XDG_DATA_HOME,
/// ~/.local/share). Reading it creates nothing.
QString appFolder();
/// The station database, "radio.sqlite" in the application's folder.
QString databasePath();
/// The user defaults file, "defaults.json" in $XDG_CONFIG_HOME/Quorvane.
QString defaultsPath();
/// The recordings folder, "Recordings" in the application's folder: takes, cart recordings and
/// trimmed files go there. Reading it creates the folder with its parents when missing
/// (errors ignored).
QString recordingsFolder();
/// Creates the application's folder when it is missing; errors are ignored.
void ensureAppFolder();
} // namespace AppPaths

} // namespace quorvane
