/*
 * Decides whether a take needs processing, runs the effects and the station-ID production on a
 * worker, and delivers the resulting file. finalFile() first tries the raw take, then the
 * remembered result, and only then claims output names and starts a run. The worker works on
 * copies and posts its outcome back to the main thread, where the claims, counter, message and
 * cache are updated, so these members need no lock.
 */
#include "voice/TakeFinisher.h"

#include "voice/StationIDProducer.h"
#include "voice/TakeFiles.h"
#include "voice/VoiceFX.h"

#include <QFileInfo>
#include <QPointer>

#include <exception>

namespace quorvane {

TakeFinisher::TakeFinisher(QObject* parent) : QObject(parent)
{
    // One worker: runs follow one another, so a later run never rewrites a file an earlier
    // one is still writing or is about to hand out.
    m_worker.setMaxThreadCount(1);
}

TakeFinisher::~TakeFinisher()
{
    m_worker.waitForDone();
}

void TakeFinisher::setMessage(const QString& message)
{
    m_message = message;
    Q_EMIT changed();
}

void TakeFinisher::setCache(std::optional<Cache> cache)
{
    m_cache = std::move(cache);
    Q_EMIT changed();
}

// Tries numbers until neither wanted name belongs to a run under way. For "take.m4a" with both
// steps the first run gets "take FX.m4a" and "take FX ID.m4a", an overlapping second one "take 2
// FX.m4a" and "take 2 FX ID.m4a". Only claimed names are avoided, so a file left by a finished run
// is written again.
TakeFinisher::RunFiles TakeFinisher::claimFiles(const QString& raw, bool fx, bool id)
{
    for (int n = 1;; ++n) {
        const QString stem = n == 1 ? QString() : QStringLiteral(" %1").arg(n);
        RunFiles files;
        if (fx)
            files.fx = TakeFiles::sibling(raw, stem + QStringLiteral(" FX.m4a"));
        if (id)
            files.id = TakeFiles::sibling(fx ? files.fx : raw,
                                          fx ? QStringLiteral(" ID.m4a") : stem + QStringLiteral(" ID.m4a"));
        if (m_claimed.contains(files.fx) || m_claimed.contains(files.id))
            continue;
        if (!files.fx.isEmpty())
            m_claimed.insert(files.fx);
        if (!files.id.isEmpty())
            m_claimed.insert(files.id);
        // The remembered result is about to be rewritten with other settings.
        if (m_cache && (m_cache->out == files.fx || m_cache->out == files.id))
            m_cache.reset();
        return files;
    }
}

void TakeFinisher::release(const RunFiles& files)
{
    m_claimed.remove(files.fx);
    m_claimed.remove(files.id);
}

void TakeFinisher::finalFile(const QString& raw, bool useFX, const VoiceFXSettings& settings,
                             const std::optional<StationIDProduction>& production,
                             std::function<void(const QString&)> then)
{
    // Switched-off effects become nullopt, whatever their settings. The cache comparison below
    // then matches two requests that differ only in settings that have no effect; the production
    // is reduced the same way.
    const std::optional<VoiceFXSettings> fx =
        useFX && settings.enabled ? std::optional(settings) : std::nullopt;
    const std::optional<StationIDProduction> prod =
        production && production->enabled && production->hasElements() ? production : std::nullopt;
    if (!fx && !prod) {
        then(raw);
        return;
    }
    // The file is looked for as well, since it may have been deleted after the run that made it.
    if (m_cache && m_cache->raw == raw && m_cache->fx == fx && m_cache->production == prod &&
        QFileInfo::exists(m_cache->out)) {
        then(m_cache->out);
        return;
    }

    const RunFiles files = claimFiles(raw, fx.has_value(), prod.has_value());
    ++m_running;
    m_message = prod ? QStringLiteral("Processing voice and building the station ID…")
                     : QStringLiteral("Processing voice…");
    Q_EMIT changed();

    const QPointer<TakeFinisher> self(this);
    // Everything is captured by value because the caller's references may be gone by the time the
    // worker gets to this run.
    m_worker.start([self, raw, fx, prod, files, then = std::move(then)] {
        QString file = raw;
        QString failure;
        try {
            if (fx)
                file = VoiceFX::process(file, *fx, files.fx);
            // Works on the effects file if there is one, else on the raw take, so the ID carries
            // the processed voice.
            if (prod)
                file = StationIDProducer::produce(file, *prod, files.id);
        } catch (const std::exception& e) {
            // Exceptions end here and travel on as text; the main thread takes a non-empty text as
            // the sign of failure.
            failure = QString::fromUtf8(e.what());
        } catch (...) {
            failure = QStringLiteral("unknown error");
        }
        // The finisher waits for this worker before it goes, so `self` is still alive here;
        // the queued call is dropped if it has gone by the time the main thread gets to it.
        QMetaObject::invokeMethod(
            self.data(),
            [self, raw, fx, prod, files, file, failure, then] {
                if (!self)
                    return;
                --self->m_running;
                // Released on failure too, or the names would stay blocked and later runs would
                // number around them.
                self->release(files);
                if (!failure.isEmpty()) {
                    self->m_message = QStringLiteral("Processing failed: ") + failure;
                    Q_EMIT self->changed();
                    return;
                }
                // Set before the completion is called, so a completion that asks for the same file
                // again can be answered from the cache.
                self->m_cache = Cache{raw, fx, prod, file};
                self->m_message.clear();
                Q_EMIT self->changed();
                then(file);
            },
            Qt::QueuedConnection);
    });
}

} // namespace quorvane
