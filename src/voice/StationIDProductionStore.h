#pragma once

#include "voice/StationIDProduction.h"

#include <QObject>

namespace quorvane {

/// Holds the station-ID recipe the recorder screen edits and the take finisher applies;
/// every assignment is saved at once under the user default "stationIDProduction" and
/// announced. Built once by the app state; usable without any screen.
///
/// Thread contract: main thread.
class StationIDProductionStore : public QObject {
    Q_OBJECT
public:
    /// The user-defaults key of the stored recipe.
    static const QString kKey;

    /// Reads the stored recipe; anything absent or incomplete gives the default recipe.
    explicit StationIDProductionStore(QObject* parent = nullptr);

    const StationIDProduction& production() const { return m_production; }
    void setProduction(const StationIDProduction& production);

Q_SIGNALS:
    void productionChanged();

private:
    StationIDProduction m_production;
};

} // namespace quorvane
