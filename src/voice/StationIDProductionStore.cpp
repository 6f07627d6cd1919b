/*
 * Keeps the current recipe in memory and mirrors it to the user defaults: the constructor loads
 * it, and each assignment replaces it, saves it and then signals.
 */
#include "voice/StationIDProductionStore.h"

#include "core/StationDefaults.h"

namespace quorvane {

const QString StationIDProductionStore::kKey = settings::stationIDProduction.key();

StationIDProductionStore::StationIDProductionStore(QObject* parent) : QObject(parent)
{
    m_production =
        StationIDProduction::fromJson(settings::stationIDProduction.read()).value_or(StationIDProduction{});
}

void StationIDProductionStore::setProduction(const StationIDProduction& production)
{
    // Stored before the signal goes out, so a slot that calls production() already sees the new
    // recipe.
    m_production = production;
    settings::stationIDProduction.write(m_production.toJson());
    Q_EMIT productionChanged();
}

} // namespace quorvane
