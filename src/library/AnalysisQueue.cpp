#include "library/AnalysisQueue.h"

#include "library/BackgroundWork.h"
#include "core/Database.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPointer>
#include <QHash>
#include <QThreadPool>

#include <sqlite3.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <mutex>

namespace quorvane {

namespace {

// Longest stretch of main-thread work before the event loop gets its turn again.
constexpr qint64 kSliceNanoseconds = 3'000'000;
// How long answers that came in wait for the others before they are taken.
constexpr int kGatherMs = 100;

AnalysisQueue::Answer measure(const QString& path, double thresholdDB, bool readTags)
{
    AnalysisQueue::Answer answer;
    answer.modified = QFileInfo(path).lastModified().toMSecsSinceEpoch();
    if (readTags) {
        answer.result = AudioAnalyzer::analyze(path, thresholdDB);
    } else if (const auto times = AudioAnalyzer::detectSilence(path, thresholdDB)) {
        answer.result = AudioAnalyzer::Result{{}, {}, {}, times->duration, times->cueIn, times->cueOut};
    }
    return answer;
}

// A log past this many bytes is copied back into the database by the worker after its sync
// (SQLite's own threshold: a thousand pages of 4 KiB).
constexpr qint64 kCheckpointBytes = 1000 * 4096;

/// Keeps a database's write-ahead log on a worker: syncs it to the disk, and once it has grown
/// past kCheckpointBytes copies it back into the database file on a connection of its own (a
/// passive checkpoint, which never holds up the main thread's reads or writes). At most one
/// run per database at a time; a request that comes during a run gets one more run after it,
/// which covers every commit written up to then.
class LogSync {
public:
    static void request(const QByteArray& databasePath)
    {
        {
            const std::lock_guard lock(mutex());
            State& state = states()[databasePath];
            if (state.running) {
                state.again = true;
                return;
            }
            state.running = true;
        }
        BackgroundWork::run([databasePath] {
            for (;;) {
                keep(databasePath);
                const std::lock_guard lock(mutex());
                State& state = states()[databasePath];
                if (!state.again) {
                    states().remove(databasePath);
                    return;
                }
                state.again = false;
            }
        });
    }

private:
    struct State {
        bool running = false;
        bool again = false;
    };
    // Never destroyed: a worker may still be syncing while the program exits.
    static std::mutex& mutex()
    {
        static auto* m = new std::mutex;
        return *m;
    }
    static QHash<QByteArray, State>& states()
    {
        static auto* s = new QHash<QByteArray, State>;
        return *s;
    }
    static void keep(const QByteArray& databasePath)
    {
        const QByteArray logPath = databasePath + "-wal";
        const int fd = ::open(logPath.constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return;
        ::fdatasync(fd);
        struct stat st {};
        const bool large = ::fstat(fd, &st) == 0 && st.st_size > kCheckpointBytes;
        ::close(fd);
        if (!large)
            return;
        sqlite3* connection = nullptr;
        // The first read opens the log on the new connection; before it there is nothing to copy.
        if (sqlite3_open_v2(databasePath.constData(), &connection,
                            SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) == SQLITE_OK &&
            sqlite3_exec(connection, "SELECT 1 FROM sqlite_master LIMIT 1;", nullptr, nullptr, nullptr) ==
                SQLITE_OK)
            sqlite3_wal_checkpoint_v2(connection, "main", SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
        sqlite3_close(connection);
    }
};

/// Groups the writes of one slice into one transaction, so a slice costs one commit rather
/// than one per file. Joins nothing: when another transaction is open the writes simply go
/// into it.
///
/// The commit does not wait for the disk on the main thread: under a busy disk one sync took
/// more than half a second, and the tick stood still for all of it. The commit goes to the
/// log at once (seen by every later read, kept when the program crashes) and a worker syncs
/// the log right after and, when the log has grown, copies it into the database file. A power
/// cut before that sync can only take back the last slices, never part of one and never a
/// later commit: the log keeps commits in order, and every other write of the station still
/// syncs before it returns, which makes the slices before it durable too. What an import or
/// re-scan writes is measured from files that stay on disk, so such a loss is mended by
/// running it again.
class SliceTransaction {
public:
    explicit SliceTransaction(Database& db) : m_db(db) {}
    ~SliceTransaction()
    {
        if (!m_open)
            return;
        const bool committed = m_db.exec("COMMIT;");
        if (!committed && m_db.inTransaction())
            m_db.exec("ROLLBACK;");
        restoreSettings();
        if (committed)
            if (const char* file = sqlite3_db_filename(m_db.handle(), "main"); file && *file)
                LogSync::request(QByteArray(file));
    }
    void begin()
    {
        if (m_open || !m_db.isOpen() || m_db.inTransaction())
            return;
        // The level can only change outside a transaction, so it is set for this one here.
        m_synchronous = pragma("synchronous", 2);
        m_checkpointPages = pragma("wal_autocheckpoint", 1000);
        m_db.exec("PRAGMA synchronous = NORMAL;");
        m_db.exec("PRAGMA wal_autocheckpoint = 0;");
        m_open = m_db.exec("BEGIN;");
        if (!m_open)
            restoreSettings();
    }

private:
    int64_t pragma(const char* name, int64_t fallback)
    {
        const auto value = m_db.query(QStringLiteral("PRAGMA %1;").arg(QLatin1String(name)), {},
                                      [](const DBRow& r) { return r.int64(0); });
        return value.empty() ? fallback : value.front();
    }
    void restoreSettings()
    {
        m_db.exec(QStringLiteral("PRAGMA synchronous = %1;").arg(m_synchronous));
        m_db.exec(QStringLiteral("PRAGMA wal_autocheckpoint = %1;").arg(m_checkpointPages));
    }

    Database& m_db;
    bool m_open = false;
    int64_t m_synchronous = 2;
    int64_t m_checkpointPages = 1000;
};

} // namespace

AnalysisQueue::AnalysisQueue(Database& db, int count, double thresholdDB, bool readTags, Prepare prepare,
                             Take take, std::function<void()> finished, QObject* parent)
    : QObject(parent), m_db(db), m_count(count), m_thresholdDB(thresholdDB), m_readTags(readTags),
      m_prepare(std::move(prepare)), m_take(std::move(take)), m_finished(std::move(finished)),
      m_ready(size_t(count), 0), m_measured(size_t(count), 0), m_answers(size_t(count))
{
    m_gather.setSingleShot(true);
    connect(&m_gather, &QTimer::timeout, this, [this] { schedulePump(); });
}

void AnalysisQueue::start()
{
    schedulePump();
}

void AnalysisQueue::schedulePump()
{
    if (m_pumpScheduled)
        return;
    m_pumpScheduled = true;
    QMetaObject::invokeMethod(
        this, [this] { pump(); }, Qt::QueuedConnection);
}

void AnalysisQueue::deliver(int index, Answer answer)
{
    m_answers[size_t(index)] = std::move(answer);
    m_ready[size_t(index)] = 1;
    --m_inFlight;
    // Answers are gathered for a moment and written together: every turn ends in a commit,
    // and a commit waits for the disk. The window keeps the workers busy meanwhile.
    if (!m_pumpScheduled && !m_gather.isActive())
        m_gather.start(kGatherMs);
}

void AnalysisQueue::pump()
{
    m_pumpScheduled = false;
    m_gather.stop();
    QElapsedTimer slice;
    slice.start();
    // Enough files in flight to keep every worker busy while the main thread takes answers.
    const int window = 2 * BackgroundWork::pool().maxThreadCount();
    const QPointer<AnalysisQueue> self(this);
    {
        SliceTransaction transaction(m_db);

        while (slice.nsecsElapsed() < kSliceNanoseconds) {
            if (m_nextTake < m_count && m_ready[size_t(m_nextTake)]) {
                const int i = m_nextTake++;
                transaction.begin();
                m_take(i, m_measured[size_t(i)] ? &m_answers[size_t(i)] : nullptr);
                m_answers[size_t(i)] = {};
                if (!self)
                    return; // the callback tore the queue down
                continue;
            }
            if (m_nextPrepare < m_count && m_inFlight < window) {
                const int i = m_nextPrepare++;
                const std::optional<QString> path = m_prepare(i);
                if (!path) {
                    m_ready[size_t(i)] = 1;
                    continue;
                }
                m_measured[size_t(i)] = 1;
                ++m_inFlight;
                BackgroundWork::run(
                    [self, i, path = *path, threshold = m_thresholdDB, readTags = m_readTags] {
                        Answer answer = measure(path, threshold, readTags);
                        if (QCoreApplication* app = QCoreApplication::instance())
                            QMetaObject::invokeMethod(
                                app,
                                [self, i, answer = std::move(answer)]() mutable {
                                    if (self)
                                        self->deliver(i, std::move(answer));
                                },
                                Qt::QueuedConnection);
                    });
                continue;
            }
            break;
        }
    }

    if (m_nextTake == m_count) {
        m_finished();
        deleteLater();
        return;
    }
    // More to do now (the slice ran out) gets another turn; otherwise the next answer wakes us.
    const bool canTake = m_ready[size_t(m_nextTake)];
    const bool canPrepare = m_nextPrepare < m_count && m_inFlight < window;
    if (canTake || canPrepare)
        schedulePump();
}

} // namespace quorvane
