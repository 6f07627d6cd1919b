#include "library/AnalysisQueue.h"

#include "library/BackgroundWork.h"
#include "library/DeferredSyncTransaction.h"
#include "core/Database.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPointer>
#include <QThreadPool>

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
    const int firstTaken = m_nextTake;
    {
        // A slice's writes are one commit rather than one per file, and it does not wait for
        // the disk: what an import or re-scan writes is measured from files that stay on disk,
        // so the rare loss of its last slices in a power cut is mended by running it again.
        DeferredSyncTransaction transaction(m_db);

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
        if (!transaction.commit() && m_lost)
            m_lost(firstTaken, m_nextTake);
        if (!self)
            return;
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
