/*
 * Mirrors the clocks, their slots and the week's schedule from three database tables in memory,
 * and answers lookups from that copy. An edit runs its SQL first, changes the copy once that has
 * succeeded and emits its signals last, so listeners read the new state. Edits of several rows
 * mostly share one transaction, and when one fails reload() brings the copy back in line with the
 * tables. write() and writeEach() instead report failure to the caller and leave the plan notice
 * to it. The other edits send theirs through notifyPlanChanged(), which an open batch holds back.
 */
#include "scheduling/ClockStore.h"

#include "core/Calendar.h"
#include "core/Database.h"

#include <QCollator>

#include <algorithm>

namespace quorvane {

namespace {

DBValue optionalValue(const std::optional<int64_t>& v)
{
    return v ? DBValue(*v) : DBValue(nullptr);
}

DBValue optionalValue(const std::optional<int>& v)
{
    return v ? DBValue(int64_t(*v)) : DBValue(nullptr);
}

std::optional<int> optionalInt(const DBRow& row, int column)
{
    const auto v = row.optionalInt64(column);
    return v ? std::optional<int>(int(*v)) : std::nullopt;
}

/// A stored slot row; texts outside the known values fall back to the defaults.
ClockSlot slotFromRow(const DBRow& row)
{
    // Column 0 is the clock id, which reload() reads itself, so the slot's fields start at column
    // 1. The numbers follow the column order of the SELECT in reload(); a column added there in
    // the middle shifts every index after it.
    ClockSlot slot;
    slot.categoryID = row.optionalInt64(1);
    slot.subcategoryID = row.optionalInt64(2);
    slot.kind = row.text(3) == QLatin1String("rotation") ? SlotKind::rotation : SlotKind::item;
    slot.type = fromRawValue<TrackType>(row.text(4));
    slot.hardStart = optionalInt(row, 5);
    slot.untilSeconds = int(row.int64(6));
    slot.fitBeforeHard = row.int64(7) != 0;
    slot.transition = fromRawValue<SlotTransition>(row.text(8)).value_or(SlotTransition::crossfade);
    slot.overlapSeconds = optionalInt(row, 9);
    slot.trackID = row.optionalInt64(10);
    slot.stay = fromRawValue<SlotStay>(row.text(11)).value_or(SlotStay::stop);
    return slot;
}

} // namespace

ClockStore::ClockStore(Database& db, QObject* parent) : QObject(parent), m_db(db)
{
    reload();
}

int ClockStore::scheduleKey(Date t)
{
    const Calendar::LocalTime lt = Calendar::local(t);
    // Monday 00:00 gives 0, Tuesday 14:00 gives 1 * 24 + 14 = 38 and Sunday 23:00 gives 6 * 24 +
    // 23 = 167. The cell writers build their keys with the same formula, so the two must change
    // together.
    return Calendar::mondayBasedDay(lt.weekday) * 24 + lt.hour;
}

const HourClock* ClockStore::clockFor(Date t) const
{
    const auto cell = m_schedule.find(scheduleKey(t));
    return cell == m_schedule.end() ? nullptr : clock(std::optional<int64_t>(cell->second));
}

const HourClock* ClockStore::clock(std::optional<int64_t> id) const
{
    if (!id)
        return nullptr;
    const auto it = m_indexByID.find(*id);
    // The pointer goes into m_clocks itself, so an insert, erase or reload can leave it dangling.
    return it != m_indexByID.end() && it->second < m_clocks.size() ? &m_clocks[it->second] : nullptr;
}

void ClockStore::reload()
{
    std::vector<HourClock> clocks =
        m_db.query("SELECT id, name FROM clocks ORDER BY name COLLATE NOCASE", {}, [](const DBRow& r) {
            HourClock c;
            c.id = r.int64(0);
            c.name = r.text(1);
            return c;
        });
    // Slots are read in one query for all clocks and grouped by clock id. The sort by position
    // makes push_back rebuild each clock's slot order.
    std::unordered_map<int64_t, std::vector<ClockSlot>> slotsByClock;
    m_db.query("SELECT clock_id, category_id, subcategory_id, kind, type, hard_start, until_seconds, "
               "fit_before_hard, transition, overlap_seconds, track_id, stay "
               "FROM clock_slots ORDER BY clock_id, position",
               {}, [&](const DBRow& r) {
                   slotsByClock[r.int64(0)].push_back(slotFromRow(r));
                   return 0;
               });
    for (HourClock& c : clocks) {
        const auto it = slotsByClock.find(c.id);
        if (it != slotsByClock.end())
            c.slots = std::move(it->second);
    }
    m_clocks = std::move(clocks);
    reindex();
    Q_EMIT clocksChanged();

    // Built aside and moved in whole, so cells deleted from the table disappear from memory as
    // well.
    WeekSchedule schedule;
    m_db.query("SELECT day, hour, clock_id FROM schedule", {}, [&](const DBRow& r) {
        schedule[int(r.int64(0) * 24 + r.int64(1))] = r.int64(2);
        return 0;
    });
    m_schedule = std::move(schedule);
    Q_EMIT scheduleChanged();
}

// Has to run after every change that moves clocks within m_clocks, since the index holds
// positions. Replacing a clock in place under the same id, as save() does, needs no new index.
void ClockStore::reindex()
{
    m_indexByID.clear();
    for (size_t i = 0; i < m_clocks.size(); ++i)
        m_indexByID[m_clocks[i].id] = i;
}

// The place in the vector becomes the stored position, which is how the order survives a reload;
// slot ids are not stored. It stops at the first failed row and leaves the earlier ones, so
// callers run it inside a transaction that undoes them.
bool ClockStore::insertSlots(int64_t clockID, const std::vector<ClockSlot>& slots)
{
    for (size_t i = 0; i < slots.size(); ++i) {
        const ClockSlot& s = slots[i];
        const bool ok =
            m_db.exec("INSERT INTO clock_slots(clock_id, position, category_id, subcategory_id, kind, type, "
                      "hard_start, "
                      "until_seconds, fit_before_hard, transition, overlap_seconds, track_id, stay) "
                      "VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                      {clockID, int64_t(i), optionalValue(s.categoryID), optionalValue(s.subcategoryID),
                       rawValue(s.kind), s.type ? DBValue(rawValue(*s.type)) : DBValue(nullptr),
                       optionalValue(s.hardStart), int64_t(s.untilSeconds), int64_t(s.fitBeforeHard ? 1 : 0),
                       rawValue(s.transition), optionalValue(s.overlapSeconds), optionalValue(s.trackID),
                       rawValue(s.stay)});
        if (!ok)
            return false;
    }
    return true;
}

bool ClockStore::save(const HourClock& clock)
{
    const auto known = m_indexByID.find(clock.id);
    if (known == m_indexByID.end())
        return false; // an unknown clock would be written nowhere and vanish at the next reload
    const size_t index = known->second;
    const HourClock& stored = m_clocks[index];
    // Slot equality leaves the in-memory ids out, so this compares content.
    if (stored.name == clock.name && stored.slots == clock.slots)
        return true;

    const bool ok = m_db.transaction([&] {
        // An UPDATE that matches no row still succeeds, so changes() must confirm that the clock
        // exists in the table. It has to be asked before the DELETE, which sets a new count. The
        // slots are then replaced as a whole instead of being compared row by row.
        return m_db.exec("UPDATE clocks SET name=? WHERE id=?", {clock.name, clock.id}) &&
               m_db.changes() == 1 && m_db.exec("DELETE FROM clock_slots WHERE clock_id=?", {clock.id}) &&
               insertSlots(clock.id, clock.slots);
    });
    if (!ok) {
        // The reload replaces m_clocks, so `stored` must not be used after it.
        reload();
        return false;
    }
    // Compared before the assignment below, because `stored` refers to the very element that is
    // overwritten.
    const bool slotsChanged = stored.slots != clock.slots;
    m_clocks[index] = clock; // in place, even when renamed: the list is sorted again at reload
    Q_EMIT clocksChanged();
    if (slotsChanged)
        notifyPlanChanged();
    return true;
}

std::optional<int64_t> ClockStore::createClock(const QString& name, const std::vector<ClockSlot>& slots)
{
    std::optional<int64_t> id;
    const bool ok = m_db.transaction([&] {
        if (!m_db.exec("INSERT INTO clocks(name) VALUES(?)", {name}))
            return false;
        // Read before the slots go in, as their inserts would replace the last row id.
        id = m_db.lastInsertRowId();
        return insertSlots(*id, slots);
    });
    if (!ok) {
        reload();
        // `id` may already hold the number of the clock row that was rolled back, so none is
        // returned explicitly.
        return std::nullopt;
    }

    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // Finds the first clock whose name sorts after the new one: "Morning" goes between "Drive" and
    // "News". An equal name stays ahead of the new clock, and with no later name the clock goes to
    // the end.
    const auto at = std::find_if(m_clocks.begin(), m_clocks.end(),
                                 [&](const HourClock& c) { return collator.compare(c.name, name) > 0; });
    m_clocks.insert(at, HourClock{*id, name, slots});
    // The insert moved every later clock up by one place.
    reindex();
    Q_EMIT clocksChanged();
    if (!slots.empty())
        notifyPlanChanged();
    return id;
}

std::optional<int64_t> ClockStore::duplicateClock(int64_t id)
{
    const HourClock* original = clock(std::optional<int64_t>(id));
    if (!original)
        return std::nullopt;
    // Works on a copy, since createClock() changes the list that `original` points into. Fresh ids
    // keep the new slots distinct from those of the source clock in memory.
    std::vector<ClockSlot> slots = original->slots;
    for (ClockSlot& s : slots)
        s.id = QUuid::createUuid();
    return createClock(original->name + " Copy", slots);
}

void ClockStore::deleteClock(int64_t id)
{
    if (!m_db.exec("DELETE FROM clocks WHERE id=?", {id})) {
        reload();
        return;
    }
    std::erase_if(m_clocks, [id](const HourClock& c) { return c.id == id; });
    reindex();
    // The clock's cells go too, so schedule() does not list an id that clock() can no longer find.
    // Both containers are settled before the first signal.
    std::erase_if(m_schedule, [id](const auto& cell) { return cell.second == id; });
    Q_EMIT clocksChanged();
    Q_EMIT scheduleChanged();
    notifyPlanChanged();
}

void ClockStore::deleteAllClocks()
{
    // Rows that refer to clocks are deleted before the clocks themselves.
    const bool ok = m_db.transaction([&] {
        return m_db.exec("DELETE FROM schedule") && m_db.exec("DELETE FROM clock_slots") &&
               m_db.exec("DELETE FROM clocks");
    });
    if (!ok) {
        reload();
        return;
    }
    m_clocks.clear();
    m_indexByID.clear();
    m_schedule.clear();
    Q_EMIT clocksChanged();
    Q_EMIT scheduleChanged();
    notifyPlanChanged();
}

// Touches the table only; each caller updates m_schedule once it knows the write stands. Having no
// clock is stored as a missing row, and REPLACE lets a set cell be overwritten without deleting it
// first.
bool ClockStore::writeCell(std::optional<int64_t> clockID, int day, int hour)
{
    if (!clockID)
        return m_db.exec("DELETE FROM schedule WHERE day=? AND hour=?", {int64_t(day), int64_t(hour)});
    return m_db.exec("INSERT OR REPLACE INTO schedule(day, hour, clock_id) VALUES(?, ?, ?)",
                     {int64_t(day), int64_t(hour), *clockID});
}

bool ClockStore::write(std::optional<int64_t> clockID, int day, int hour)
{
    if (!writeCell(clockID, day, hour))
        return false;
    if (clockID)
        m_schedule[day * 24 + hour] = *clockID;
    else
        m_schedule.erase(day * 24 + hour);
    Q_EMIT scheduleChanged();
    return true;
}

std::vector<bool> ClockStore::writeEach(const std::vector<CellWrite>& cells)
{
    std::vector<bool> stored(cells.size(), false);
    // Each cell's statement runs in the one transaction just as it would alone: a refused
    // statement is undone by itself and the others stand. Only an error that takes the whole
    // transaction back (or a failed commit) loses cells already counted, and then each cell is
    // written again with its own commit. Inside a transaction someone else opened, the cells
    // simply join it, as write() would.
    bool together = m_db.isOpen() && !m_db.inTransaction() && m_db.exec("BEGIN;");
    for (size_t i = 0; together && i < cells.size(); ++i) {
        stored[i] = writeCell(cells[i].clockID, cells[i].day, cells[i].hour);
        // A refused statement with the transaction still open lets the loop go on. If the
        // transaction is gone, the loop ends and the cells are written singly below.
        together = stored[i] || m_db.inTransaction();
    }
    if (together)
        together = m_db.exec("COMMIT;");
    if (!together) {
        for (size_t i = 0; i < cells.size(); ++i)
            stored[i] = writeCell(cells[i].clockID, cells[i].day, cells[i].hour);
    }
    bool changed = false;
    // Runs in the order of the writes, so when a cell is listed twice the last stored value wins
    // in memory as it does in the table.
    for (size_t i = 0; i < cells.size(); ++i) {
        if (!stored[i])
            continue;
        changed = true;
        const int key = cells[i].day * 24 + cells[i].hour;
        if (cells[i].clockID)
            m_schedule[key] = *cells[i].clockID;
        else
            m_schedule.erase(key);
    }
    if (changed)
        Q_EMIT scheduleChanged();
    return stored;
}

// All or nothing: memory is touched only after the commit, and a failure sends no plan notice,
// just the signals of reload().
void ClockStore::writeCells(std::optional<int64_t> clockID, const std::vector<std::pair<int, int>>& cells)
{
    const bool ok = m_db.transaction([&] {
        for (const auto& [day, hour] : cells)
            if (!writeCell(clockID, day, hour))
                return false;
        return true;
    });
    if (!ok) {
        reload();
        return;
    }
    for (const auto& [day, hour] : cells) {
        if (clockID)
            m_schedule[day * 24 + hour] = *clockID;
        else
            m_schedule.erase(day * 24 + hour);
    }
    Q_EMIT scheduleChanged();
    notifyPlanChanged();
}

void ClockStore::setDay(std::optional<int64_t> clockID, int day)
{
    std::vector<std::pair<int, int>> cells;
    for (int hour = 0; hour < 24; ++hour)
        cells.emplace_back(day, hour);
    writeCells(clockID, cells);
}

void ClockStore::setHour(std::optional<int64_t> clockID, int hour)
{
    std::vector<std::pair<int, int>> cells;
    for (int day = 0; day < 7; ++day)
        cells.emplace_back(day, hour);
    writeCells(clockID, cells);
}

void ClockStore::setWholeWeek(std::optional<int64_t> clockID)
{
    std::vector<std::pair<int, int>> cells;
    for (int day = 0; day < 7; ++day)
        for (int hour = 0; hour < 24; ++hour)
            cells.emplace_back(day, hour);
    writeCells(clockID, cells);
}

void ClockStore::beginBatch()
{
    ++m_batchDepth;
}

void ClockStore::endBatch()
{
    // An unmatched call is ignored, which keeps the depth from going below zero and swallowing a
    // later batch.
    if (m_batchDepth <= 0)
        return;
    --m_batchDepth;
    if (m_batchDepth == 0 && m_batchDirty) {
        // Cleared before the signal, so a change made by a listener inside a new batch marks it
        // afresh. With two nested batches, the inner end takes the depth from 2 to 1 silently and
        // the outer one announces.
        m_batchDirty = false;
        Q_EMIT planChanged();
    }
}

// Only planChanged() waits for the batch; clocksChanged() and scheduleChanged() still go out with
// each edit.
void ClockStore::notifyPlanChanged()
{
    if (m_batchDepth >= 1) {
        m_batchDirty = true;
        return;
    }
    Q_EMIT planChanged();
}

} // namespace quorvane
