#pragma once

#include "starter/DemoStationIDs.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

namespace quorvane {

class CartBank;
class ClockStore;
class LibraryStore;
class StationIDProductionStore;

/// The ready-to-play demo station that a fresh installation sets itself up with: the demo
/// audio copied into the application's folder and filed under a "Demo Station" category
/// tree, three spoken station IDs, the "Demo Hour" clock in every hour without a clock, the
/// IDs, jingles and sweepers on empty cart pads, and the demo production when the station-ID
/// production has no elements. Removing it takes exactly that out again and leaves the
/// operator's own music, clocks and carts alone. An installation is marked in the user
/// defaults from its start until its last track is filed, so one that a crash cut short is
/// known at the next start and made whole there. Main thread; the copy and the speech run on
/// a worker and come back in one queued step.
class DemoStation : public QObject {
    Q_OBJECT
public:
    /// Where the demo material comes from; the program uses the defaults, the tests point
    /// them at small stand-ins.
    struct Sources {
        /// The demo audio folder; empty means the installed or built one (bundledFolder()).
        QString demoAudio;
        DemoStationIDs::Speech speech;
    };

    DemoStation(LibraryStore& library, ClockStore& clocks, CartBank& carts,
                StationIDProductionStore& production, Sources sources = {}, QObject* parent = nullptr);

    bool isInstalled() const { return m_installed; }
    bool busy() const { return m_busy; }
    QString status() const { return m_status; }
    bool showWelcome() const { return m_showWelcome; }
    void setShowWelcome(bool show);
    /// Whether the library imports (its import status is not empty); installing and
    /// removing wait until it is done.
    bool importing() const;

    /// The one offer of a first start: only once per installation, and an install only into
    /// a station with no tracks, no clocks and demo audio at hand. An installation that was
    /// cut short is taken out and made again first, whether offered or not.
    void installIfFirstRun();
    /// Starts an installation (removing an installed or half-made demo quietly first);
    /// returns before it is done, which is once its tracks are filed. Does nothing while one
    /// runs or while the library imports.
    void install(bool firstRun);
    /// Removes the demo station at once. Does nothing while the library imports, since the
    /// imports would file rows for the files being deleted.
    void remove(bool quiet);

    /// The installed or built demo audio: the first of the installed data folders, the one
    /// beside the program and the build tree's that holds a "Music" folder; empty when none.
    static QString bundledFolder();
    /// Whether this station has demo audio to install from.
    bool hasDemoAudio() const { return !demoAudio().isEmpty(); }
    /// Where the demo copy lives: "Demo Station" in the application's folder.
    static QString demoFolder();
    /// Whether `path` lies inside the demo copy, compared by whole path components.
    static bool isDemoPath(const QString& path);

Q_SIGNALS:
    /// Any of isInstalled, busy, importing, status and showWelcome changed.
    void changed();

private:
    QString demoAudio() const;
    std::optional<int64_t> rootCategoryID() const;
    void setStatus(const QString& status);
    void finishInstall(const QString& dest, const QStringList& stationIDs, bool firstRun);
    /// The last step, once the library has filed every track of the installation.
    void completeInstall(bool firstRun);
    /// Sets or clears the mark of an installation under way, written through at once.
    static void markInstalling(bool installing);
    void placeClock();
    void loadPads(const QStringList& files);

    LibraryStore& m_library;
    ClockStore& m_clocks;
    CartBank& m_carts;
    StationIDProductionStore& m_production;
    Sources m_sources;
    bool m_installed = false;
    bool m_busy = false;
    QString m_status;
    bool m_showWelcome = false;
    bool m_importing = false;
    QMetaObject::Connection m_filing;
};

} // namespace quorvane
