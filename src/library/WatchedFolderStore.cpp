/*
 * Keeps the watched folders in step with their database table and brings their new files into the
 * library. A scan copies what it needs on the main thread, walks the disk in a background job, and
 * queues the result back to apply(), which stamps the folders, starts the imports and words the
 * status. The delayed first scan, application activation and the interval check go through
 * autoScan(), which may decline. m_scanning is set before the job starts and cleared in apply(),
 * so two walks don't overlap.
 */
#include "library/WatchedFolderStore.h"

#include "library/BackgroundWork.h"
#include "core/Clock.h"
#include "core/Database.h"
#include "core/StationDefaults.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLocale>
#include <QPointer>
#include <QSet>
#include <QTimer>

namespace quorvane {

namespace {

constexpr int kFirstScanDelayMs = 3000;

QString plural(int count, const char* noun)
{
    // Only an "s" is added, so the noun must form its plural that way: 1 gives "1 new file", 3
    // gives "3 new files".
    return QStringLiteral("%1 %2%3").arg(count).arg(QLatin1String(noun)).arg(count == 1 ? "" : "s");
}

/// The last non-empty component of the path: "/media/Gone/" is "Gone".
QString folderName(const QString& path)
{
    // A path of slashes alone has no parts left and is returned as it is.
    const QStringList parts = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    return parts.isEmpty() ? path : parts.last();
}

} // namespace

int WatchedFolderStore::scanMinutes() const
{
    return settings::watchScanMinutes.read();
}

void WatchedFolderStore::setScanMinutes(int minutes)
{
    // Compared before the write, since scanMinutes() reads the stored setting and would match
    // afterwards. The timer restarts even when the value is the same, which moves the next scan a
    // full interval away.
    const bool changed = minutes != scanMinutes();
    settings::watchScanMinutes.write(minutes);
    startTimer();
    if (changed)
        Q_EMIT scanMinutesChanged();
}

QString WatchedFolder::lastScanText() const
{
    if (!(lastScan > 0))
        return QStringLiteral("not scanned yet");
    const QDateTime when = toDateTime(lastScan);
    // Both dates go through toDateTime(), so "today" follows the station's clock, not a fixed 24
    // hours: a scan at 23:50 shows its date twenty minutes later. The quotes in the format keep
    // the letters of the word from being read as date fields.
    const bool today = when.date() == toDateTime(now()).date();
    return QLocale().toString(when, today ? QStringLiteral("'today' HH:mm") : QStringLiteral("d MMM HH:mm"));
}

WatchedFolderStore::WatchedFolderStore(Database& db, LibraryStore& library, QObject* parent)
    : QObject(parent), m_db(db), m_library(library)
{
    reload();
    startTimer();
    // Without a GUI application the cast gives null, and scans on activation are simply not
    // connected.
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        connect(app, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
            if (state == Qt::ApplicationActive)
                autoScan();
        });
    // With this object as context, the call is dropped if the store is destroyed before the delay
    // ends.
    QTimer::singleShot(kFirstScanDelayMs, this, [this] { autoScan(); });
}

WatchedFolderStore::~WatchedFolderStore() = default;

void WatchedFolderStore::reload()
{
    // The row reader goes by position, so the column list and the indices below must change
    // together. A type text that isn't recognised is read as music.
    m_folders =
        m_db.query("SELECT id, path, category_id, mirror, type, last_scan FROM watched_folders ORDER BY path",
                   {}, [](const DBRow& r) {
                       return WatchedFolder{r.int64(0),
                                            r.text(1),
                                            r.optionalInt64(2),
                                            r.int64(3) != 0,
                                            fromRawValue<TrackType>(r.text(4)).value_or(TrackType::music),
                                            r.real(5)};
                   });
    Q_EMIT foldersChanged();
}

void WatchedFolderStore::add(const QString& path, std::optional<int64_t> category, bool mirrorSubfolders,
                             TrackType type)
{
    // The conflict clause needs a unique constraint on path. On a conflict last_scan is left out
    // of the update, so the 0 applies to new rows only. The reload that follows picks up the row's
    // id and its place in path order.
    m_db.exec(
        "INSERT INTO watched_folders(path, category_id, mirror, type, last_scan) VALUES(?, ?, ?, ?, 0)\n"
        "ON CONFLICT(path) DO UPDATE SET category_id=excluded.category_id, mirror=excluded.mirror, "
        "type=excluded.type",
        {path, category ? DBValue(*category) : DBValue(nullptr), int64_t(mirrorSubfolders ? 1 : 0),
         rawValue(type)});
    reload();
}

void WatchedFolderStore::remove(int64_t id)
{
    m_db.exec("DELETE FROM watched_folders WHERE id=?", {id});
    m_folders.erase(std::remove_if(m_folders.begin(), m_folders.end(),
                                   [id](const WatchedFolder& f) { return f.id == id; }),
                    m_folders.end());
    Q_EMIT foldersChanged();
}

void WatchedFolderStore::startTimer()
{
    // The timer only polls; m_nextScan decides when a scan is due. At 30 minutes the due time is
    // 1800 seconds ahead, looked at every kCheckMs. Both are cleared before the early return, so
    // an interval below 1 leaves neither behind.
    delete m_timer;
    m_timer = nullptr;
    m_nextScan.reset();
    const int minutes = scanMinutes();
    if (minutes < 1)
        return;
    m_nextScan = now() + minutes * 60.0;
    m_timer = new QTimer(this);
    connect(m_timer, &QTimer::timeout, this, &WatchedFolderStore::check);
    m_timer->start(kCheckMs);
}

void WatchedFolderStore::check()
{
    // The empty case matters because check() can be called from outside while the interval is off.
    if (!m_nextScan || now() < *m_nextScan)
        return;
    // Counted from now, so a clock that jumped (a machine that slept) gives one scan, not a
    // burst to catch up.
    m_nextScan = now() + scanMinutes() * 60.0;
    // The due time has already moved on, so if autoScan() declines, the interval check tries again
    // only after another full interval.
    autoScan();
}

void WatchedFolderStore::autoScan()
{
    // An interval below 1 also turns off the scans at start and on activation. A non-empty import
    // status holds the scan back, because files still waiting to be imported are not among the
    // known paths and would be found as new again.
    if (scanMinutes() >= 1 && !m_folders.empty() && !m_scanning &&
        m_library.importer().importStatus().isEmpty())
        rescanAll(false);
}

void WatchedFolderStore::rescanAll(bool announce)
{
    if (m_folders.empty()) {
        setStatus(QStringLiteral(
            "No watched folders yet \u2014 use \u201CWatch Folder\u2026\u201D to add your main "
            "music folder."));
        return;
    }
    if (m_scanning)
        return;
    setScanning(true);
    if (announce)
        setStatus(QStringLiteral("Scanning\u2026"));

    // The walk works on copies; the set of known paths is built there too, off this thread.
    QStringList knownPaths;
    knownPaths.reserve(qsizetype(m_library.tracks().size()));
    for (const Track& t : m_library.tracks())
        knownPaths.append(t.path);
    // Like the paths above, taken here because the library and this store belong to the main
    // thread; the job must not reach into either.
    const QHash<QString, qint64> rejected = m_library.importer().rejectedFiles();
    const std::vector<WatchedFolder> folders = m_folders;
    // The store may be destroyed while the walk runs, so the job carries this guarded pointer
    // instead of a bare one.
    const QPointer<WatchedFolderStore> self(this);

    BackgroundWork::run([self, folders, knownPaths, rejected, announce] {
        const QSet<QString> known(knownPaths.begin(), knownPaths.end());
        std::vector<Found> found;
        QStringList missing;
        int unreadable = 0;
        for (const WatchedFolder& folder : folders) {
            // A folder that can't be reached gets no entry in found, so apply() doesn't stamp it
            // and its last scan time stays as it was.
            if (!QFileInfo::exists(folder.path)) {
                missing.append(folderName(folder.path));
                continue;
            }
            int unreadableNames = 0;
            Found entry{folder, {}};
            for (ImportFile& file : LibraryImporter::collectAudioFiles(folder.path, &unreadableNames)) {
                // Matched by exact path text, so a file that was moved or renamed counts as new.
                if (known.contains(file.path))
                    continue;
                // A file that could not be read stays out until it changes, so it is not
                // offered as new at every scan for ever.
                const auto refused = rejected.constFind(file.path);
                // Example: a file refused with modification time 1000 is skipped while it still
                // has 1000, and offered again once it has 2000.
                if (refused != rejected.constEnd() &&
                    *refused == QFileInfo(file.path).lastModified().toMSecsSinceEpoch()) {
                    ++unreadable;
                    continue;
                }
                entry.newFiles.push_back(std::move(file));
            }
            unreadable += unreadableNames;
            // Added even without new files, so that apply() still records the scan of this folder.
            found.push_back(std::move(entry));
        }
        // Posted to the application object, which outlives the store in the usual case, so the
        // lambda runs on the main thread. There the pointer test and the call can't be split by
        // the store's destruction.
        if (QCoreApplication* app = QCoreApplication::instance())
            QMetaObject::invokeMethod(
                app,
                [self, found = std::move(found), missing, unreadable, announce] {
                    if (self)
                        self->apply(found, missing, unreadable, announce);
                },
                Qt::QueuedConnection);
    });
}

void WatchedFolderStore::apply(const std::vector<Found>& found, const QStringList& missing, int unreadable,
                               bool announce)
{
    setScanning(false);
    int total = 0;
    for (const Found& entry : found) {
        touch(entry.folder.id);
        if (!entry.newFiles.empty()) {
            m_library.importer().runImport(entry.newFiles, entry.folder.categoryID,
                                           entry.folder.mirrorSubfolders, entry.folder.type);
            total += int(entry.newFiles.size());
        }
    }
    // Unreadable files and missing folders are reported even by a silent scan. One new file and
    // two unreadable ones give "Found 1 new file — importing… 2 files could not be read."
    QStringList parts;
    if (total > 0)
        parts << QStringLiteral("Found %1 \u2014 importing\u2026").arg(plural(total, "new file"));
    else if (announce)
        parts << QStringLiteral("Up to date \u2014 nothing new found.");
    if (unreadable > 0)
        parts << QStringLiteral("%1 could not be read.").arg(plural(unreadable, "file"));
    if (!missing.isEmpty())
        parts << QStringLiteral("Can't reach: %1 \u2014 is the drive connected?").arg(missing.join(", "));
    // A silent scan with nothing to report leaves the previous status standing.
    if (!parts.isEmpty())
        setStatus(parts.join(' '));
    // touch() changes the scan times in m_folders without a signal, so one signal here covers all
    // the folders.
    Q_EMIT foldersChanged();
}

void WatchedFolderStore::touch(int64_t id)
{
    const Date t = now();
    m_db.exec("UPDATE watched_folders SET last_scan=? WHERE id=?", {t, id});
    const auto it =
        std::find_if(m_folders.begin(), m_folders.end(), [id](const WatchedFolder& f) { return f.id == id; });
    // The folder may have been removed during the walk; then the update matches no row and there
    // is nothing to change in memory either.
    if (it != m_folders.end())
        it->lastScan = t;
}

void WatchedFolderStore::setStatus(const QString& status)
{
    m_status = status;
    Q_EMIT statusChanged();
}

void WatchedFolderStore::setScanning(bool scanning)
{
    if (scanning == m_scanning)
        return;
    m_scanning = scanning;
    Q_EMIT scanningChanged();
}

} // namespace quorvane
