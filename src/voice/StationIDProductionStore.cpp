#include "voice/StationIDProductionStore.h"

#include "core/UserDefaults.h"

namespace quorvane {

const QString StationIDProductionStore::kKey = QStringLiteral("stationIDProduction");

StationIDProductionStore::StationIDProductionStore(QObject* parent) : QObject(parent)
{
    const QJsonValue stored = UserDefaults::standard().value(kKey);
    if (stored.isObject())
        m_production = StationIDProduction::fromJson(stored.toObject()).value_or(StationIDProduction{});
}

void StationIDProductionStore::setProduction(const StationIDProduction& production)
{
    m_production = production;
    UserDefaults::standard().setValue(kKey, m_production.toJson());
    Q_EMIT productionChanged();
}

} // namespace quorvane
