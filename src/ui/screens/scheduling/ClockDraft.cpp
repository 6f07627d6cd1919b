/*
 * Holds two copies of a clock: the one being edited and the one a delayed save will write. A
 * change through set() fills both; savePending() writes the second, flush() writes the first, and
 * both compare with the store before saving. The edit methods are const and return altered copies,
 * so an edit takes effect only when its result is passed to set().
 */
#include "ui/screens/scheduling/ClockDraft.h"

#include "scheduling/ClockStore.h"

#include <algorithm>

namespace quorvane {

ClockDraft::ClockDraft(ClockStore& store) : m_store(store) {}

ClockSlot ClockDraft::newSlot(SlotKind kind)
{
    ClockSlot slot;
    slot.kind = kind;
    return slot;
}

bool ClockDraft::set(std::optional<HourClock> clock)
{
    // Compared before the move overwrites the old copy. An equal clock leaves m_pending as it is,
    // so a save already waiting is kept.
    const bool changed = !(clock == m_clock);
    m_clock = std::move(clock);
    if (changed)
        m_pending = m_clock;
    return changed;
}

void ClockDraft::discard()
{
    m_pending.reset();
    m_clock.reset();
}

void ClockDraft::savePending()
{
    if (!m_pending)
        return;
    // Taken out and cleared before the store is called, so code that runs during the save finds
    // nothing pending.
    const HourClock carried = std::move(*m_pending);
    m_pending.reset();
    saveIfChanged(carried);
}

void ClockDraft::flush()
{
    m_pending.reset();
    if (m_clock)
        saveIfChanged(*m_clock);
}

void ClockDraft::saveIfChanged(const HourClock& clock)
{
    // A clock the store does not know is saved too, which is why a deleted clock's copy has to be
    // discarded rather than flushed.
    const HourClock* stored = m_store.clock(clock.id);
    if (!stored || !(*stored == clock))
        m_store.save(clock);
}

ClockSlot ClockDraft::slot(const QUuid& id) const
{
    if (m_clock) {
        for (const ClockSlot& slot : m_clock->slots) {
            if (slot.id == id)
                return slot;
        }
    }
    return newSlot();
}

std::optional<HourClock> ClockDraft::renamed(const QString& name) const
{
    if (!m_clock)
        return std::nullopt;
    HourClock next = *m_clock;
    next.name = name;
    return next;
}

std::optional<HourClock> ClockDraft::withSlotAdded() const
{
    if (!m_clock)
        return std::nullopt;
    HourClock next = *m_clock;
    next.slots.push_back(newSlot());
    return next;
}

std::optional<HourClock> ClockDraft::withSlot(const QUuid& id, const ClockSlot& slot) const
{
    if (!m_clock)
        return std::nullopt;
    HourClock next = *m_clock;
    for (ClockSlot& s : next.slots) {
        if (s.id == id) {
            s = slot;
            s.id = id;
            return next;
        }
    }
    return std::nullopt;
}

std::optional<HourClock> ClockDraft::withoutSlot(const QUuid& id) const
{
    if (!m_clock)
        return std::nullopt;
    HourClock next = *m_clock;
    std::erase_if(next.slots, [&](const ClockSlot& s) { return s.id == id; });
    return next;
}

std::optional<HourClock> ClockDraft::withSlotMoved(int from, int toOffset) const
{
    if (!m_clock || from < 0 || size_t(from) >= m_clock->slots.size())
        return std::nullopt;
    toOffset = std::clamp(toOffset, 0, int(m_clock->slots.size()));
    HourClock next = *m_clock;
    ClockSlot moved = next.slots[size_t(from)];
    next.slots.erase(next.slots.begin() + from);
    // Erasing shifts the later slots up by one. With A B C D, moving 0 to 3 gives target 2 and B C
    // A D; moving 3 to 1 keeps target 1 and gives A D B C.
    const int target = toOffset > from ? toOffset - 1 : toOffset;
    next.slots.insert(next.slots.begin() + target, std::move(moved));
    return next;
}

} // namespace quorvane
