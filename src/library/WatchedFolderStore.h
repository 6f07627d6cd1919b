#pragma once

#include "library/LibraryStore.h"
#include "core/Models.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

class QTimer;

namespace quorvane {

class Database;

/// One folder whose new audio files are imported by themselves.
struct WatchedFolder {
    int64_t id = 0;
    QString path;
    /// The category that receives its tracks.
    std::optional<int64_t> categoryID;
    /// Sub-folders become sub-categories of that category.
    bool mirrorSubfolders = true;
    TrackType type = TrackType::music;
    /// Seconds since 1970; 0 = never scanned.
    Date lastScan = 0;

    /// "not scanned yet", "today 14:05" or "3 Mar 14:05".
    QString lastScanText() const;

    bool operator==(const WatchedFolder&) const = default;
};

/// The watched folders of the table `watched_folders`, and their scans: every folder is walked
/// for audio files the library does not hold yet, and those go to the library's import with
/// the folder's category, type and mirroring. Scans run when asked, 3 s after start, every
/// "watchScanMinutes" minutes by the injectable clock (checked every 5 s) and when the
/// application becomes active; the walk runs on a worker, everything else on the main
/// thread. Main thread only.
class WatchedFolderStore : public QObject {
    Q_OBJECT
public:
    static constexpr int kCheckMs = 5000;

    WatchedFolderStore(Database& db, LibraryStore& library, QObject* parent = nullptr);
    ~WatchedFolderStore() override;

    /// In path order.
    const std::vector<WatchedFolder>& folders() const { return m_folders; }
    /// The last scan's report; "" at start.
    QString status() const { return m_status; }
    bool scanning() const { return m_scanning; }

    /// Reads the table again.
    void reload();
    /// Starts watching a folder, never scanned yet. A path already watched keeps its id and
    /// last scan and takes the new category, mirroring and type.
    void add(const QString& path, std::optional<int64_t> category, bool mirrorSubfolders, TrackType type);
    /// Stops watching a folder; its tracks stay in the library.
    void remove(int64_t id);
    /// Scans every folder; with `announce` the status also reports the start and a scan that
    /// found nothing.
    void rescanAll(bool announce);
    /// How many minutes apart the folders are scanned ("watchScanMinutes"); below 1: never
    /// by themselves.
    int scanMinutes() const;
    /// Stores the interval and starts the repeating scan over from it.
    void setScanMinutes(int minutes);
    /// (Re)starts the repeating scan from scanMinutes(), the first one that many minutes
    /// from now; below 1 stops it.
    void startTimer();
    /// The periodic check: scans when the interval has passed. Public so that a simulated
    /// clock can drive it.
    void check();

Q_SIGNALS:
    void foldersChanged();
    void statusChanged();
    void scanningChanged();
    void scanMinutesChanged();

private:
    /// What the walk found in one folder.
    struct Found {
        WatchedFolder folder;
        std::vector<ImportFile> newFiles;
    };

    void autoScan();
    void touch(int64_t id);
    void apply(const std::vector<Found>& found, const QStringList& missing, int unreadable, bool announce);
    void setStatus(const QString& status);
    void setScanning(bool scanning);

    Database& m_db;
    LibraryStore& m_library;
    std::vector<WatchedFolder> m_folders;
    QString m_status;
    bool m_scanning = false;
    QTimer* m_timer = nullptr;
    /// When the next automatic scan is due; none while the interval is off.
    std::optional<Date> m_nextScan;
};

} // namespace quorvane
