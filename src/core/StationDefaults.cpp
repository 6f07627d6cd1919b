#include "core/StationDefaults.h"

#include "core/UserDefaults.h"

#include <QJsonObject>

namespace quorvane {

void registerStationDefaults(UserDefaults& defaults)
{
    // Whole numbers stay whole: "queueDepth" and the separations are read as integers.
    defaults.registerDefaults({
        {"crossfadeSeconds", 5.0},
        {"silenceThresholdDB", -50.0},
        {"deadAirSeconds", 6.0},
        {"queueDepth", 6},
        {"selectionOrder", "rotate"},
        {"repeatSeparationMinutes", 60},
        {"duckLevel", 0.25},
        {"hardTriggerFadeSeconds", 2.0},
        {"artistSeparationMinutes", 30},
        {"albumSeparationMinutes", 45},
    });
}

} // namespace quorvane
