#pragma once

#include "core/Clock.h"
#include "scheduling/ClockPlanner.h"
#include "scheduling/ClockStore.h"
#include "core/Database.h"
#include "library/LibraryStore.h"
#include "support/ScopedTimeZone.h"
#include "support/TempStation.h"

#include <QJsonObject>

#include <memory>

namespace quorvane::test {

/// A station with a real library and clock store for the planner, a simulated clock at
/// Wednesday 10 January 2024, 10:00 in Berlin, and the station's first separation settings.
struct PlannerFixture {
    ScopedTimeZone zone{"Europe/Berlin"};
    TempStation station;
    SimulatedClock clock{utc(2024, 1, 10, 9)};
    Database db{station.path("radio.sqlite")};
    LibraryStore library{db};
    ClockStore clocks{db};
    ClockPlanner planner{library, clocks, PlannerSettings{}};
    /// 10:00 local on the simulated day.
    const Date ten = utc(2024, 1, 10, 9);

    struct TrackSpec {
        QString title;
        double seconds = 240;
        TrackType type = TrackType::music;
        QString artist = {};
        QString album = {};
        std::optional<int64_t> category = std::nullopt;
        Date lastPlayed = 0;
    };
    /// Adds tracks to the database and reloads the library; returns their ids in order.
    std::vector<int64_t> addTracks(const std::vector<TrackSpec>& specs);
    /// A new top-level category.
    int64_t category(const QString& name);
    /// A clock with these slots, scheduled for the local hour that holds `at`.
    const HourClock& scheduled(const std::vector<ClockSlot>& slots, Date at, const QString& name = "Clock");

    std::optional<PlannedItem> next(std::optional<PlanCursor> cursor, Date at,
                                    const QSet<int64_t>& avoid = {}, const QString& previousArtist = {},
                                    const QHash<QString, Date>& artistLastUsed = {},
                                    const QHash<QString, Date>& albumLastUsed = {});
};

ClockSlot itemSlot(std::optional<TrackType> type = TrackType::music);
ClockSlot blockSlot(int until, std::optional<TrackType> type = TrackType::music);
ClockSlot hardSlot(int at, std::optional<TrackType> type = TrackType::jingle);

} // namespace quorvane::test
