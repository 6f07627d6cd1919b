#pragma once

#include "voice/StationIDProduction.h"
#include "voice/VoiceFXSettings.h"

#include <QObject>
#include <QString>
#include <QThreadPool>

#include <functional>
#include <optional>

namespace quorvane {

/// Turns a raw take into the file the operator previews, files into the library, loads onto
/// a pad or queues: the take itself, or the take processed with the voice sound (" FX.m4a")
/// and/or dressed as a station ID (" ID.m4a"). The slow work runs on one serial worker, one
/// run after another, so two runs never write the same file at once; progress and failures
/// show in message(). The last result is remembered, so a preview followed by a save with
/// the same settings does not process the take twice.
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
    QThreadPool m_worker;
    int m_running = 0;
    QString m_message;
    std::optional<Cache> m_cache;
};

} // namespace quorvane
