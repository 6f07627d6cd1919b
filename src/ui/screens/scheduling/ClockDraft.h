#pragma once

#include "core/Models.h"

#include <QString>
#include <QUuid>

#include <optional>

namespace quorvane {

class ClockStore;

/// The clock editor's working copy of one hour clock, apart from its widgets: the edits the
/// rows and keys make to it, and the copy a pending save carries. The editor shows the copy,
/// starts its save delay whenever set() reports a change, and calls savePending() when the
/// delay ends; the store is written only when its clock differs from the copy. Each edit
/// returns the clock it makes, or none when there is nothing to edit (no copy, no such
/// slot), for the editor to set(). Main thread.
class ClockDraft {
public:
    explicit ClockDraft(ClockStore& store);

    /// A slot as "Add Slot" and the new-clock action make it.
    static ClockSlot newSlot(SlotKind kind = SlotKind::item);

    const std::optional<HourClock>& clock() const { return m_clock; }
    /// Replaces the working copy; true when it differs from the one before, and then it is
    /// also the copy the next savePending() carries (none: nothing is carried).
    bool set(std::optional<HourClock> clock);
    /// Drops the working copy and its pending save without writing them: a deleted clock's.
    void discard();
    /// Writes the copy the last change left pending, when it differs from the store's clock.
    void savePending();
    /// Writes the working copy now when it differs from the store's clock; nothing stays pending.
    void flush();

    /// The slot with this id; a new slot when the copy has none.
    ClockSlot slot(const QUuid& id) const;
    std::optional<HourClock> renamed(const QString& name) const;
    std::optional<HourClock> withSlotAdded() const;
    /// The slot with this id replaced by `slot`, which keeps the id.
    std::optional<HourClock> withSlot(const QUuid& id, const ClockSlot& slot) const;
    std::optional<HourClock> withoutSlot(const QUuid& id) const;
    /// The slot at `from` moved to before the slot at `toOffset` (counted before the move; past
    /// the end: last), as a drop of a dragged row does.
    std::optional<HourClock> withSlotMoved(int from, int toOffset) const;

private:
    void saveIfChanged(const HourClock& clock);

    ClockStore& m_store;
    std::optional<HourClock> m_clock;
    /// The copy the pending save carries.
    std::optional<HourClock> m_pending;
};

} // namespace quorvane
