#pragma once

#include "core/Models.h"

#include <functional>
#include <optional>

class QComboBox;
class QSpinBox;
class QWidget;

namespace quorvane {

/// How an item enters, shared by the clock's slots and the timed events: the entry picker
/// (crossfade or cut), what the item already on air does meanwhile, and the overlap stepper,
/// shown only where an overlap applies. A choice in one of them may change the others too
/// (see SchedulingRules); each is handed to the owner as a change to apply to what it
/// stores, so the owner writes one whole record. The controls belong to the owner's widget,
/// which lays them out. Main thread.
class EntryFields {
public:
    /// Applies an operator's choice to the stored transition, stay and overlap.
    using Change = std::function<void(SlotTransition&, SlotStay&, std::optional<int>&)>;
    /// The pickers' widths and the stepper's least width, in points.
    struct Widths {
        int entry;
        int stay;
        int overlap;
    };

    EntryFields(QWidget* owner, Widths widths, std::function<void(const Change&)> edit);

    QComboBox* entry() const { return m_entry; }
    QComboBox* stay() const { return m_stay; }
    QSpinBox* overlap() const { return m_overlap; }

    /// Shows what is stored, without announcing it as a choice.
    void show(SlotTransition transition, SlotStay stay, std::optional<int> overlapSeconds);

private:
    QComboBox* m_entry;
    QComboBox* m_stay;
    QSpinBox* m_overlap;
};

} // namespace quorvane
