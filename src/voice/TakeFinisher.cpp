#include "voice/TakeFinisher.h"

#include "voice/StationIDProducer.h"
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

void TakeFinisher::finalFile(const QString& raw, bool useFX, const VoiceFXSettings& settings,
                             const std::optional<StationIDProduction>& production,
                             std::function<void(const QString&)> then)
{
    const std::optional<VoiceFXSettings> fx =
        useFX && settings.enabled ? std::optional(settings) : std::nullopt;
    const std::optional<StationIDProduction> prod =
        production && production->enabled && production->hasElements() ? production : std::nullopt;
    if (!fx && !prod) {
        then(raw);
        return;
    }
    if (m_cache && m_cache->raw == raw && m_cache->fx == fx && m_cache->production == prod &&
        QFileInfo::exists(m_cache->out)) {
        then(m_cache->out);
        return;
    }

    ++m_running;
    m_message = prod ? QStringLiteral("Processing voice and building the station ID…")
                     : QStringLiteral("Processing voice…");
    Q_EMIT changed();

    const QPointer<TakeFinisher> self(this);
    m_worker.start([self, raw, fx, prod, then = std::move(then)] {
        QString file = raw;
        QString failure;
        try {
            if (fx)
                file = VoiceFX::process(file, *fx);
            if (prod)
                file = StationIDProducer::produce(file, *prod);
        } catch (const std::exception& e) {
            failure = QString::fromUtf8(e.what());
        } catch (...) {
            failure = QStringLiteral("unknown error");
        }
        // The finisher waits for this worker before it goes, so `self` is still alive here;
        // the queued call is dropped if it has gone by the time the main thread gets to it.
        QMetaObject::invokeMethod(
            self.data(),
            [self, raw, fx, prod, file, failure, then] {
                if (!self)
                    return;
                --self->m_running;
                if (!failure.isEmpty()) {
                    self->m_message = QStringLiteral("Processing failed: ") + failure;
                    Q_EMIT self->changed();
                    return;
                }
                self->m_cache = Cache{raw, fx, prod, file};
                self->m_message.clear();
                Q_EMIT self->changed();
                then(file);
            },
            Qt::QueuedConnection);
    });
}

} // namespace quorvane
