#include "library/LibraryImporter.h"

#include "library/AnalysisQueue.h"
#include "library/BackgroundWork.h"
#include "library/LibraryStore.h"
#include "core/Clock.h"
#include "core/Database.h"
#include "core/StationDefaults.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPointer>

#include <cstring>
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <limits>
#include <memory>

namespace quorvane {

namespace {

// Progress texts of an import come at most this often (plus after the last file).
constexpr double kProgressInterval = 0.2;

// While the folders of an import are walked, before the number of files is known.
const QString kWalkingStatus = QStringLiteral("Importing\u2026");

double silenceThreshold()
{
    return settings::silenceThresholdDB.read();
}

bool isValidUtf8(const char* name)
{
    const QByteArray bytes(name);
    return QString::fromUtf8(bytes).toUtf8() == bytes;
}

bool hasAudioExtension(const char* name)
{
    const char* dot = std::strrchr(name, '.');
    return dot && LibraryImporter::audioExtensions().contains(QString::fromLatin1(dot + 1).toLower());
}

QString progress(const char* what, int done, int total)
{
    return QStringLiteral("%1 %2 / %3\u2026").arg(QLatin1String(what)).arg(done).arg(total);
}

} // namespace

LibraryImporter::LibraryImporter(LibraryStore& library, Database& db) : m_library(library), m_db(db) {}

const QSet<QString>& LibraryImporter::audioExtensions()
{
    static const QSet<QString> extensions{"mp3",  "m4a",  "aac", "wav", "aif", "aiff",
                                          "aifc", "flac", "caf", "mp4", "m4b"};
    return extensions;
}

bool LibraryImporter::isAudioFile(const QString& path)
{
    return audioExtensions().contains(QFileInfo(path).suffix().toLower());
}

void LibraryImporter::importFiles(const QStringList& paths, std::optional<int64_t> category, TrackType type)
{
    std::vector<ImportFile> files;
    for (const QString& path : paths)
        if (isAudioFile(path))
            files.push_back({path, {}});
    runImport(files, category, false, type);
}

void LibraryImporter::importFolders(const QStringList& folders, std::optional<int64_t> category,
                                    bool mirrorSubfolders, TrackType type)
{
    // The walk of a large drive can take seconds, so it runs on a worker too, and the import
    // starts when it is back. Meanwhile the status says an import is on its way, so that the
    // watched folders do not start a scan of their own.
    setImportStatus(kWalkingStatus);
    const QPointer<LibraryImporter> self(this);
    BackgroundWork::run([self, folders, category, mirrorSubfolders, type] {
        std::vector<ImportFile> files;
        for (const QString& folder : folders) {
            std::vector<ImportFile> found = collectAudioFiles(folder);
            files.insert(files.end(), std::make_move_iterator(found.begin()),
                         std::make_move_iterator(found.end()));
        }
        if (QCoreApplication* app = QCoreApplication::instance())
            QMetaObject::invokeMethod(
                app,
                [self, files = std::move(files), category, mirrorSubfolders, type] {
                    if (!self)
                        return;
                    // The import overwrites the status; with nothing to import it is cleared.
                    if (files.empty() && self->importStatus() == kWalkingStatus)
                        self->setImportStatus(QString());
                    self->runImport(files, category, mirrorSubfolders, type);
                },
                Qt::QueuedConnection);
    });
}

std::vector<ImportFile> LibraryImporter::collectAudioFiles(const QString& folder, int* unreadableNames)
{
    const QString root = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    std::vector<ImportFile> files;
    int unreadable = 0;

    struct Pending {
        QByteArray path;
        QStringList folders;
    };
    std::vector<Pending> stack{{QFile::encodeName(root), {QFileInfo(root).fileName()}}};
    while (!stack.empty()) {
        const Pending dir = std::move(stack.back());
        stack.pop_back();
        DIR* handle = opendir(dir.path.constData());
        if (!handle)
            continue; // an unreadable folder is passed over
        const QByteArray prefix = dir.path.endsWith('/') ? dir.path : dir.path + '/';
        while (const dirent* entry = readdir(handle)) {
            const char* name = entry->d_name;
            if (name[0] == '.')
                continue; // hidden, and "." and ".."
            const QByteArray path = prefix + name;
            unsigned char type = entry->d_type;
            if (type == DT_UNKNOWN) {
                struct stat st;
                if (lstat(path.constData(), &st) != 0)
                    continue;
                type = S_ISDIR(st.st_mode) ? DT_DIR : S_ISREG(st.st_mode) ? DT_REG : DT_LNK;
            }
            // Symbolic links are not followed: a walk stays inside the folder it was given.
            if (type == DT_DIR) {
                if (!isValidUtf8(name)) {
                    ++unreadable;
                    continue;
                }
                stack.push_back({path, dir.folders + QStringList{QString::fromUtf8(name)}});
            } else if (type == DT_REG && hasAudioExtension(name)) {
                if (!isValidUtf8(name)) {
                    ++unreadable;
                    continue;
                }
                files.push_back({QString::fromUtf8(path), dir.folders});
            }
        }
        closedir(handle);
    }

    // By path, comparing the code points of the composed forms.
    std::vector<std::pair<QByteArray, size_t>> keys;
    keys.reserve(files.size());
    for (size_t i = 0; i < files.size(); ++i)
        keys.emplace_back(files[i].path.normalized(QString::NormalizationForm_C).toUtf8(), i);
    std::stable_sort(keys.begin(), keys.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<ImportFile> sorted;
    sorted.reserve(files.size());
    for (const auto& key : keys)
        sorted.push_back(std::move(files[key.second]));

    if (unreadableNames)
        *unreadableNames = unreadable;
    return sorted;
}

void LibraryImporter::runImport(const std::vector<ImportFile>& files, std::optional<int64_t> category,
                                bool mirror, TrackType type)
{
    if (files.empty())
        return;
    m_library.tracks(); // the first read in place
    const int count = int(files.size());
    ++m_runningImports;
    setImportStatus(progress("Importing", 0, count));

    struct State {
        std::vector<ImportFile> files;
        QHash<QString, std::optional<int64_t>> folderCategory;
        Date lastProgress = -std::numeric_limits<double>::infinity();
        /// Per file: it added a track to the list.
        std::vector<char> added;
        int notStored = 0;
    };
    auto state = std::make_shared<State>();
    state->files = files;
    state->added.assign(files.size(), 0);
    if (!m_importProblem.isEmpty()) {
        m_importProblem.clear();
        Q_EMIT importStatusChanged();
    }

    const auto prepare = [this, state](int i) -> std::optional<QString> {
        const QString& path = state->files[size_t(i)].path;
        if (m_library.trackExists(path))
            return std::nullopt; // known: refiled below, not measured again
        return path;
    };
    const auto take = [this, state, category, mirror, type, count](int i,
                                                                   const AnalysisQueue::Answer* answer) {
        const ImportFile& file = state->files[size_t(i)];
        std::optional<int64_t> target = category;
        if (mirror) {
            // Each folder is resolved once per import, and only folders that hold audio files
            // become categories.
            const QString key = file.folders.join('/');
            const auto known = state->folderCategory.constFind(key);
            if (known != state->folderCategory.constEnd())
                target = *known;
            else
                target = *state->folderCategory.insert(key, m_library.ensurePath(file.folders, category));
        }
        if (!answer) {
            m_library.setCategory(file.path, target, type);
        } else if (answer->result) {
            const size_t listed = m_library.tracks().size();
            if (m_library.insertTrack(file.path, *answer->result, target, type))
                m_rejectedFiles.remove(file.path);
            else
                ++state->notStored;
            state->added[size_t(i)] = m_library.tracks().size() > listed;
        } else {
            m_rejectedFiles.insert(file.path, answer->modified);
        }
        // After the last file the status stays until the closing step has put the new tracks
        // in their places.
        const Date t = now();
        if (i < count - 1 && t >= state->lastProgress + kProgressInterval) {
            state->lastProgress = t;
            setImportStatus(progress("Importing", i + 1, count));
        }
    };
    auto* queue = new AnalysisQueue(
        m_db, count, silenceThreshold(), true, prepare, take,
        [this, state] {
            m_library.placeAddedTracks([this, state] {
                if (state->notStored > 0) {
                    m_importProblem =
                        QStringLiteral("%1 of the imported tracks could not be stored (is the disk "
                                       "full?). Import them again once there is room.")
                            .arg(state->notStored);
                    Q_EMIT importStatusChanged();
                }
                // Imports may run side by side: the status empties only when the last one ends.
                if (--m_runningImports == 0)
                    setImportStatus(QString());
            });
        },
        this);
    // The rows of a turn whose commit failed are not in the database, though the lists hold
    // them and their ids will be handed out again: the tracks and the categories (a mirrored
    // folder's may have been made in that turn) are read again from the database.
    queue->setOnLost([this, state](int first, int end) {
        state->notStored += int(std::count(state->added.begin() + first, state->added.begin() + end, 1));
        state->folderCategory.clear();
        m_library.tracksNeverStored();
    });
    queue->start();
}

void LibraryImporter::reanalyzeAll()
{
    struct Entry {
        int64_t id;
        QString path;
    };
    const std::vector<Track>& tracks = m_library.tracks();
    auto entries = std::make_shared<std::vector<Entry>>();
    entries->reserve(tracks.size());
    for (const Track& t : tracks)
        entries->push_back({t.id, t.path});
    const int count = int(entries->size());
    // One pass at a time: two would measure the same rows at once, and the first to end
    // would clear the status while the other still works.
    if (count == 0 || m_rescanning)
        return;
    m_rescanning = true;
    setImportStatus(progress("Re-scanning silence", 0, count));

    const auto prepare = [entries](int i) -> std::optional<QString> { return (*entries)[size_t(i)].path; };
    const auto take = [this, entries, count](int i, const AnalysisQueue::Answer* answer) {
        // A file that cannot be read keeps what is stored; the tags stay as they are.
        if (answer && answer->result)
            m_db.exec("UPDATE tracks SET duration=?, cue_in=?, cue_out=? WHERE id=?",
                      {answer->result->duration, answer->result->cueIn, answer->result->cueOut,
                       (*entries)[size_t(i)].id});
        // The pass ends when the times it wrote are in the list.
        if (i < count - 1)
            setImportStatus(progress("Re-scanning silence", i + 1, count));
    };
    auto* queue = new AnalysisQueue(
        m_db, count, silenceThreshold(), false, prepare, take,
        [this] {
            m_library.afterNextRead([this] {
                m_rescanning = false;
                setImportStatus(QString());
            });
            m_library.reloadTracks();
        },
        this);
    queue->start();
}

bool LibraryImporter::fileTake(const QString& file, const QString& title, const QString& category,
                               TrackType type)
{
    if (m_filingTakes.contains(file))
        return false;
    m_filingTakes.insert(file);
    // Someone waits for the take to show: its worker keeps the ordinary priority.
    const QPointer<LibraryImporter> self(this);
    BackgroundWork::runUrgent([self, file, title, category, type, threshold = silenceThreshold()] {
        const std::optional<AudioAnalyzer::Times> times = AudioAnalyzer::detectSilence(file, threshold);
        if (QCoreApplication* app = QCoreApplication::instance())
            QMetaObject::invokeMethod(
                app,
                [self, file, title, category, type, times] {
                    if (self)
                        self->takeMeasured(file, title, category, type, times);
                },
                Qt::QueuedConnection);
    });
    return true;
}

void LibraryImporter::takeMeasured(const QString& file, const QString& title, const QString& category,
                                   TrackType type, const std::optional<AudioAnalyzer::Times>& times)
{
    m_filingTakes.remove(file);
    AudioAnalyzer::Result info;
    info.title = title;
    info.cueOut = -1; // the whole file where the analysis could not read it
    if (times) {
        info.duration = times->duration;
        info.cueIn = times->cueIn;
        info.cueOut = times->cueOut;
    }
    std::optional<Track> track;
    if (const std::optional<int64_t> parent = m_library.ensurePath({category}, std::nullopt))
        track = m_library.insertTrack(file, info, parent, type);
    Q_EMIT takeFiled(file, track);
}

void LibraryImporter::setImportStatus(const QString& status)
{
    if (status == m_importStatus)
        return;
    m_importStatus = status;
    Q_EMIT importStatusChanged();
}

} // namespace quorvane
