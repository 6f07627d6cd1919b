#pragma once

#include "voice/StationIDProduction.h"
#include "voice/VoiceFXSettings.h"

#include <QObject>
#include <QSet>
#include <QString>
#include <QThreadPool>

#include <functional>
#include <optional>

namespace quorvane {

/// Turns a raw take into the file the operator previews, files into the library, loads onto
/// a pad or queues: the take itself, or the take processed with the voice sound (" FX.m4a")
/// and/or dressed as a station ID (" ID.m4a"). The slow work runs on one serial worker, one
/// run after another; progress and failures show in message(). The last result is
/// remembered, so a preview followed by a save with the same settings does not process the
/// take twice.
///
/// Each run writes files of its own: a run that starts while another is under way for the
/// same take numbers its files ("… 2 FX.m4a"), so no completion is handed a file a later run
/// rewrote before the completion could use it. A run that rewrites the remembered result's
/// file forgets that result first, so the cache only ever names a file its own run made, even
/// when that run's production fails after its effects step.
///
/// Thread contract: main thread; the completions are called on the main thread.
class TakeFinisher : public QObject {
    Q_OBJECT
public:
    /// The inputs and the output of the last successful run.
    struct Cache {
        QString raw;
        std::optional<VoiceFXSettings> fx;
        std::optional<StationIDProduction> production;
        QString out;
        bool operator==(const Cache&) const = default;
    };

    explicit TakeFinisher(QObject* parent = nullptr);
    /// Waits for a run under way; its completion is not called any more.
    ~TakeFinisher() override;

    /// A background run is under way.
    bool processing() const { return m_running > 0; }
    /// Progress or failure text for the screens; empty when there is nothing to say.
    const QString& message() const { return m_message; }
    void setMessage(const QString& message);
    const std::optional<Cache>& cache() const { return m_cache; }
    /// The screens clear it once they have filed the take.
    void setCache(std::optional<Cache> cache);

    /// Hands `then` the final file for `raw`: at once when there is nothing to do or the last
    /// result still fits (and its file is there), else after a background run. A failed run
    /// sets the message and never calls `then`. Every call gets its own result.
    void finalFile(const QString& raw, bool useFX, const VoiceFXSettings& settings,
                   const std::optional<StationIDProduction>& production,
                   std::function<void(const QString&)> then);

Q_SIGNALS:
    void changed();

private:
    /// What one run writes: the effects file and/or the station ID; the last is its result.
    struct RunFiles {
        QString fx;
        QString id;
    };
    RunFiles claimFiles(const QString& raw, bool fx, bool id);
    void release(const RunFiles& files);

    QThreadPool m_worker;
    /// The files the runs under way are writing.
    QSet<QString> m_claimed;
    int m_running = 0;
    QString m_message;
    std::optional<Cache> m_cache;
};

} // namespace quorvane
