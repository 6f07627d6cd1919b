#pragma once

#include "core/Models.h"
#include "library/LibraryStore.h"
#include "ui/screens/StationStores.h"
#include "voice/StationIDProductionStore.h"
#include "voice/MicRecorder.h"
#include "voice/TakeFinisher.h"

#include <QString>
#include <QTest>

#include <vector>

namespace quorvane::test {

/// The recorder panels' tests start with the production off: a station ID is the voice alone
/// unless a test dresses it.
inline void productionOff(const StationStores& stores)
{
    StationIDProduction off;
    off.enabled = false;
    stores.stationIDProduction.setProduction(off);
}

/// Runs the event loop until the finisher has done its work.
inline bool waitForFinisher(const StationStores& stores, int ms = 30000)
{
    return QTest::qWaitFor([&] { return !stores.takeFinisher.processing(); }, ms);
}

/// Runs the event loop until the finished take has been filed (its silence is measured on a
/// worker) and the recorder let it go.
inline bool waitForFiling(const StationStores& stores, int ms = 10000)
{
    return QTest::qWaitFor([&] { return !stores.recorder.finished(); }, ms);
}

/// The library's tracks in the category of that path.
inline std::vector<Track> filedIn(const StationStores& stores, const QString& category)
{
    std::vector<Track> found;
    for (const Track& t : stores.library.tracks())
        if (t.categoryID && stores.library.path(*t.categoryID) == category)
            found.push_back(t);
    return found;
}

} // namespace quorvane::test
