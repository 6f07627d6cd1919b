#pragma once

#include "library/AudioAnalyzer.h"

#include <QTimer>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace quorvane {

class Database;

/// Measures a list of files on the library's workers, several at a time, and hands the
/// answers back on the main thread one at a time, in list order, so that an import or re-scan
/// reports and writes exactly as if it went through the files one after another. The main
/// thread is held for a few milliseconds at a time at most: work waiting there is cut into
/// slices between which the event loop runs.
///
/// Main thread only. It deletes itself after the last answer; destroying it earlier (its
/// parent, the store, going away) drops the answers still on their way.
class AnalysisQueue : public QObject {
    Q_OBJECT
public:
    /// What a worker found out about one file.
    struct Answer {
        /// None when the file cannot be read as audio.
        std::optional<AudioAnalyzer::Result> result;
        /// The file's modification time (ms since 1970) when it was measured; 0 when unknown.
        qint64 modified = 0;
    };

    /// Asked in list order, a little ahead of `take`: the file to measure at `index`, or none
    /// when it needs no measuring.
    using Prepare = std::function<std::optional<QString>(int index)>;
    /// Called in list order with the answer, or nullptr for a file `prepare` left out.
    using Take = std::function<void(int index, const Answer* answer)>;

    /// With `readTags` clear only the times are measured and the result's texts stay empty.
    /// What `take` writes to `db` in one turn of the main thread goes in one transaction.
    AnalysisQueue(Database& db, int count, double thresholdDB, bool readTags, Prepare prepare, Take take,
                  std::function<void()> finished, QObject* parent);

    /// Called when the commit of a turn's writes failed (a full disk) and they were rolled
    /// back: the answers of indexes `first` up to, not including, `end` were taken in that turn.
    using Lost = std::function<void(int first, int end)>;
    void setOnLost(Lost lost) { m_lost = std::move(lost); }

    /// Starts the work; returns at once.
    void start();

private:
    void schedulePump();
    void pump();
    void deliver(int index, Answer answer);

    Database& m_db;
    const int m_count;
    const double m_thresholdDB;
    const bool m_readTags;
    Prepare m_prepare;
    Take m_take;
    std::function<void()> m_finished;
    Lost m_lost;

    /// Per index: an answer has come (or none is needed); the answer.
    std::vector<char> m_ready;
    std::vector<char> m_measured;
    std::vector<Answer> m_answers;
    int m_nextPrepare = 0;
    int m_nextTake = 0;
    int m_inFlight = 0;
    bool m_pumpScheduled = false;
    QTimer m_gather;
};

} // namespace quorvane
