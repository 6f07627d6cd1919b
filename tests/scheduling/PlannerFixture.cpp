/*
 * Fills a real database, library and clock store with what a planner test needs, then asks the
 * planner for its next item. Tracks go in as plain SQL rows, so addTracks ends by reloading the
 * library; categories and clocks go in through their stores. The slot builders at the end set just
 * the fields a test cares about and leave the rest of ClockSlot at its defaults.
 */
#include "PlannerFixture.h"

#include "support/LibraryTracks.h"

namespace quorvane::test {

std::vector<int64_t> PlannerFixture::addTracks(const std::vector<TrackSpec>& specs)
{
    std::vector<int64_t> ids;
    for (const TrackSpec& s : specs) {
        db.exec("INSERT INTO tracks(path, title, artist, album, duration, category_id, last_played, type) "
                "VALUES(?, ?, ?, ?, ?, ?, ?, ?)",
                {"/music/" + s.title + ".wav", s.title, s.artist, s.album, s.seconds,
                 s.category ? DBValue(*s.category) : DBValue(nullptr), s.lastPlayed, rawValue(s.type)});
        ids.push_back(db.lastInsertRowId());
    }
    test::reloadTracks(library);
    return ids;
}

int64_t PlannerFixture::category(const QString& name)
{
    return *library.addCategory(name, std::nullopt);
}

const HourClock& PlannerFixture::scheduled(const std::vector<ClockSlot>& slots, Date at, const QString& name)
{
    const int64_t id = *clocks.createClock(name, slots);
    // The key counts hours from Monday 00:00, so the division gives the day and the remainder the
    // hour. Wednesday 10:00 is 58: 58 / 24 = 2 and 58 % 24 = 10.
    const int key = ClockStore::scheduleKey(at);
    clocks.write(id, key / 24, key % 24);
    return *clocks.clock(id);
}

std::optional<PlannedItem> PlannerFixture::next(std::optional<PlanCursor> cursor, Date at,
                                                const QSet<int64_t>& avoid, const QString& previousArtist,
                                                const QHash<QString, Date>& artistLastUsed,
                                                const QHash<QString, Date>& albumLastUsed)
{
    return planner.next({cursor, at, avoid, previousArtist, true, nullptr, artistLastUsed, albumLastUsed});
}

ClockSlot itemSlot(std::optional<TrackType> type)
{
    ClockSlot s;
    s.type = type;
    return s;
}

ClockSlot blockSlot(int until, std::optional<TrackType> type)
{
    ClockSlot s;
    s.kind = SlotKind::rotation;
    s.type = type;
    s.untilSeconds = until;
    return s;
}

ClockSlot hardSlot(int at, std::optional<TrackType> type)
{
    ClockSlot s;
    s.type = type;
    s.hardStart = at;
    return s;
}

} // namespace quorvane::test
