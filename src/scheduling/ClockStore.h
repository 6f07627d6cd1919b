#pragma once

#include "core/Models.h"

#include <QObject>

#include <functional>
#include <optional>
#include <unordered_map>
#include <vector>

namespace quorvane {

class Database;

/// The weekly schedule: key day × 24 + hour (day 0 = Monday … 6 = Sunday) to a clock id;
/// an hour without a clock has no key.
using WeekSchedule = std::unordered_map<int, int64_t>;

/// Every hour clock of the station and the weekly schedule that assigns them to the 168
/// hours of the week; the only place that touches the tables clocks, clock_slots and
/// schedule. Each change is stored at once and published only once it is stored; a write of
/// several rows that fails is rolled back and the store reloads, so the screens never show
/// what the database does not hold. Changes that alter what will play end in the
/// plan-changed callback, once per change or once per batch. Main thread only.
class ClockStore : public QObject {
    Q_OBJECT
public:
    explicit ClockStore(Database& db, QObject* parent = nullptr);

    /// Every clock with its ordered slots, by name (case-insensitive) as loaded.
    const std::vector<HourClock>& clocks() const { return m_clocks; }
    const WeekSchedule& schedule() const { return m_schedule; }

    /// The schedule key of the local hour that holds t.
    static int scheduleKey(Date t);

    /// The clock scheduled for the local hour that holds t, or null. Constant time; the
    /// pointer is valid until the store next changes.
    const HourClock* clockFor(Date t) const;
    /// The clock with that id, or null. Constant time; valid until the store next changes.
    const HourClock* clock(std::optional<int64_t> id) const;

    /// Replaces clocks and schedule from the database; sends no plan-changed notice.
    void reload();

    /// Stores an edited clock (name and slots) under its id. A clock the store does not hold
    /// is refused. Notifies when the slots changed; a rename alone does not. True when the
    /// database holds the clock as given.
    bool save(const HourClock& clock);
    /// Adds a clock with its slots in one transaction and places it by name; none when it
    /// could not be stored.
    std::optional<int64_t> createClock(const QString& name, const std::vector<ClockSlot>& slots);
    /// A copy named like the clock followed by " Copy"; none when no clock has the id.
    std::optional<int64_t> duplicateClock(int64_t id);
    /// Removes one clock with its slots and schedule cells; notifies.
    void deleteClock(int64_t id);
    /// Removes every clock, slot and schedule cell; notifies.
    void deleteAllClocks();

    /// Sets one schedule cell (none clears it). Sends no notice: the caller follows its
    /// cell writes with notifyPlanChanged(). True when stored.
    bool write(std::optional<int64_t> clockID, int day, int hour);
    /// One cell of writeEach().
    struct CellWrite {
        std::optional<int64_t> clockID;
        int day = 0;
        int hour = 0;
    };
    /// Sets many cells, each exactly as write() would, and tells for each whether it was
    /// stored. They go to the disk in one commit instead of one each; when that commit (or the
    /// transaction around them) fails, every cell is written again on its own, so the answers
    /// are always those of write(). Sends no notice.
    std::vector<bool> writeEach(const std::vector<CellWrite>& cells);
    /// One clock (or none) in every hour of a day, in one hour of every day, or in the whole
    /// week; each is one transaction and one notice.
    void setDay(std::optional<int64_t> clockID, int day);
    void setHour(std::optional<int64_t> clockID, int hour);
    void setWholeWeek(std::optional<int64_t> clockID);

    /// Brackets a run of changes so that planChanged() is announced at most once, at the
    /// end of the outermost batch, and not at all when nothing changed.
    void beginBatch();
    void endBatch();
    /// Announces planChanged() now, or marks the open batch.
    void notifyPlanChanged();

Q_SIGNALS:
    void clocksChanged();
    void scheduleChanged();
    /// What will play changed, once the database and the published state agree (the Auto DJ
    /// plans its queue again). Emitted synchronously, at most once per batch.
    void planChanged();

private:
    void reindex();
    bool insertSlots(int64_t clockID, const std::vector<ClockSlot>& slots);
    bool writeCell(std::optional<int64_t> clockID, int day, int hour);
    /// Runs the cell writes of `cells` (day, hour) in one transaction and notifies.
    void writeCells(std::optional<int64_t> clockID, const std::vector<std::pair<int, int>>& cells);

    Database& m_db;
    std::vector<HourClock> m_clocks;
    WeekSchedule m_schedule;
    std::unordered_map<int64_t, size_t> m_indexByID;
    int m_batchDepth = 0;
    bool m_batchDirty = false;
};

} // namespace quorvane
