#pragma once

#include "core/Models.h"
#include "library/AudioAnalyzer.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace quorvane {

class Database;
class LibraryStore;

/// One file of an import, with the chain of folder names from the chosen folder down to the
/// file's own folder (empty for files chosen one by one).
struct ImportFile {
    QString path;
    QStringList folders;

    bool operator==(const ImportFile&) const = default;
};

/// Brings files into the library and measures them again: the walk of the chosen folders, the
/// silence analysis of each new file on the library's workers, the re-scan of every track, and
/// the files found not to be audio. Each runs in the background and shows its progress in
/// importStatus(); none of them reports an error. Owned by its library, whose tracks it writes
/// through the library's own calls. Main thread only.
class LibraryImporter : public QObject {
    Q_OBJECT
public:
    LibraryImporter(LibraryStore& library, Database& db);

    /// "" while no import or re-scan runs, else its progress text.
    QString importStatus() const { return m_importStatus; }
    /// What the last import that could not store all its tracks (a full disk) says about it,
    /// until the next import starts; "" otherwise. Announced by importStatusChanged().
    QString importProblem() const { return m_importProblem; }
    /// An import is under way (its closing step included).
    bool importing() const { return m_runningImports > 0; }

    /// The lower-case file name extensions that count as audio.
    static const QSet<QString>& audioExtensions();
    static bool isAudioFile(const QString& path);
    /// Imports the audio files among `paths` into one category.
    void importFiles(const QStringList& paths, std::optional<int64_t> category, TrackType type);
    /// Imports every audio file below the folders; with `mirrorSubfolders` each file goes to the
    /// category path of its folder names below `category`. The folders are walked on a worker,
    /// while importStatus() reads "Importing…".
    void importFolders(const QStringList& folders, std::optional<int64_t> category, bool mirrorSubfolders,
                       TrackType type);
    /// The audio files below `folder`, sorted by path. Hidden files and folders and symbolic
    /// links are passed over, and so are names that are not valid UTF-8 (counted in
    /// `*unreadableNames`, when given). Any thread.
    static std::vector<ImportFile> collectAudioFiles(const QString& folder, int* unreadableNames = nullptr);
    /// Measures and inserts the files the library does not hold yet and refiles those it holds.
    void runImport(const std::vector<ImportFile>& files, std::optional<int64_t> category, bool mirror,
                   TrackType type);
    /// Measures every track again with the current silence threshold; does nothing while an
    /// earlier pass still runs.
    void reanalyzeAll();
    /// Files an import found it could not read as audio, with their modification time (ms
    /// since 1970) then; a file that changes since is tried again.
    const QHash<QString, qint64>& rejectedFiles() const { return m_rejectedFiles; }

    /// Files a finished take as a track titled `title` in the top-level category named
    /// `category` (made when missing), with its cue points from the silence analysis (the whole
    /// file when that fails). The silence is measured on a worker, since decoding a long take
    /// holds a thread for seconds, and takeFiled() says how it went. False, and nothing started,
    /// while the same file is still being filed.
    bool fileTake(const QString& file, const QString& title, const QString& category, TrackType type);

Q_SIGNALS:
    void importStatusChanged();
    /// The take fileTake() was given is in the library as `track`; none when its row could not
    /// be written.
    void takeFiled(const QString& file, const std::optional<Track>& track);

private:
    void setImportStatus(const QString& status);
    /// A take's silence is measured (none: it could not be read): its row is written.
    void takeMeasured(const QString& file, const QString& title, const QString& category, TrackType type,
                      const std::optional<AudioAnalyzer::Times>& times);

    LibraryStore& m_library;
    Database& m_db;
    QString m_importStatus;
    QString m_importProblem;
    /// Imports under way; the import status stays until the last of them ends.
    int m_runningImports = 0;
    /// A silence re-scan is under way; another waits until it ends.
    bool m_rescanning = false;
    QHash<QString, qint64> m_rejectedFiles;
    /// Takes whose silence is being measured.
    QSet<QString> m_filingTakes;
};

} // namespace quorvane
