/*
 * Keeps the timed events in memory beside their table. reload() replaces the whole list from the
 * database, whereas save() and remove() write to the database first and then adjust the one entry
 * in the list. Each of them emits eventsChanged() after the list has changed, so listeners can
 * read events() straight away.
 */
#include "scheduling/TimedEventStore.h"

#include "core/Database.h"

#include <algorithm>

namespace quorvane {

namespace {

DBValue optionalValue(const std::optional<int64_t>& v)
{
    return v ? DBValue(*v) : DBValue(nullptr);
}

// Columns are read by position, so the indexes must follow the SELECT in reload(). Unknown text
// for an enum falls back to a default instead of dropping the row, and a count below 1 is raised
// to 1.
TimedEvent eventFromRow(const DBRow& r)
{
    TimedEvent e;
    e.id = r.int64(0);
    e.name = r.text(1);
    e.trackID = r.optionalInt64(2);
    e.categoryID = r.optionalInt64(3);
    e.repeatMode = fromRawValue<EventRepeat>(r.text(4)).value_or(EventRepeat::weekly);
    e.weekday = int(r.int64(5));
    e.date = r.optionalReal(6);
    e.secondsOfDay = int(r.int64(7));
    e.enabled = r.int64(8) != 0;
    e.interrupt = r.int64(9) != 0;
    e.timesPerHour = int(std::max<int64_t>(1, r.int64(10)));
    e.transition = fromRawValue<SlotTransition>(r.text(11)).value_or(SlotTransition::crossfade);
    if (const auto overlap = r.optionalInt64(12))
        e.overlapSeconds = int(*overlap);
    e.secondsPastHour = int(r.int64(13));
    e.stay = fromRawValue<SlotStay>(r.text(14)).value_or(SlotStay::stop);
    return e;
}

} // namespace

TimedEventStore::TimedEventStore(Database& db, QObject* parent) : QObject(parent), m_db(db)
{
    // Nothing can be connected to the signal yet, so an owner reads events() after construction to
    // get the first list.
    reload();
}

void TimedEventStore::reload()
{
    // References and iterators into the old list end here.
    m_events =
        m_db.query("SELECT id, name, track_id, category_id, repeat_mode, weekday, on_date,\n"
                   "       seconds_of_day, enabled, interrupt, times_per_hour, transition, overlap_seconds,\n"
                   "       seconds_past_hour, stay\n"
                   "FROM timed_events ORDER BY seconds_of_day",
                   {}, eventFromRow);
    Q_EMIT eventsChanged();
}

bool TimedEventStore::save(const TimedEvent& e)
{
    const auto stored =
        std::find_if(m_events.begin(), m_events.end(), [&](const TimedEvent& x) { return x.id == e.id; });
    // Compared with the copy in memory, which spares a write and a signal when nothing was edited.
    if (stored != m_events.end() && *stored == e)
        return true;
    // Values bind by position: their order must match the SET list, with the id last for the
    // WHERE.
    const bool ok = m_db.exec(
        "UPDATE timed_events\n"
        "SET name=?, track_id=?, category_id=?, repeat_mode=?, weekday=?, on_date=?,\n"
        "    seconds_of_day=?, enabled=?, interrupt=?, times_per_hour=?,\n"
        "    transition=?, overlap_seconds=?, seconds_past_hour=?, stay=?\n"
        "WHERE id=?",
        {e.name, optionalValue(e.trackID), optionalValue(e.categoryID), rawValue(e.repeatMode),
         int64_t(e.weekday), e.date ? DBValue(*e.date) : DBValue(nullptr), int64_t(e.secondsOfDay),
         int64_t(e.enabled ? 1 : 0), int64_t(e.interrupt ? 1 : 0), int64_t(std::max(1, e.timesPerHour)),
         rawValue(e.transition), e.overlapSeconds ? DBValue(int64_t(*e.overlapSeconds)) : DBValue(nullptr),
         int64_t(std::clamp(e.secondsPastHour, 0, 3599)), rawValue(e.stay), e.id});
    // A failed write leaves memory untouched and emits nothing. An event missing from the list is
    // still written by id, but counts as saved only if exactly one row matched, and the list does
    // not gain it.
    if (!ok || stored == m_events.end())
        return ok && m_db.changes() == 1;
    // The raised and clamped values reach memory at the next reload; the screen keeps showing
    // what the operator typed until then.
    *stored = e;
    Q_EMIT eventsChanged();
    return true;
}

void TimedEventStore::addNewEvent()
{
    // Weekday 4 is Friday, counted from Monday as 0, and 68400 is 19 × 3600.
    m_db.exec(
        "INSERT INTO timed_events(name, repeat_mode, weekday, seconds_of_day) VALUES(?, 'weekly', 4, ?)",
        {QStringLiteral("New event"), 68400});
    reload();
}

void TimedEventStore::remove(int64_t id)
{
    if (!m_db.exec("DELETE FROM timed_events WHERE id=?", {id}))
        return;
    // Erased in place instead of reloading, so the other entries keep their order and their values
    // as typed.
    std::erase_if(m_events, [id](const TimedEvent& e) { return e.id == id; });
    Q_EMIT eventsChanged();
}

} // namespace quorvane
