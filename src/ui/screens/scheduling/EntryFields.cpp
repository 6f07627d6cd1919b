/*
 * Builds the three controls for how an item enters and turns each choice into a function that
 * alters a stored record. The constructor wires every control to the owner's `edit` callback,
 * which receives that function and applies it to the transition, stay and overlap it holds. show()
 * goes the other way, putting stored values into the controls with their signals blocked so that
 * nothing is written back.
 */
#include "ui/screens/scheduling/EntryFields.h"

#include "ui/screens/scheduling/SchedulingRules.h"
#include "ui/screens/scheduling/ScreenParts.h"
#include "ui/toolkit/RackFonts.h"

#include <QComboBox>
#include <QSignalBlocker>
#include <QSpinBox>

namespace quorvane {

// The picker handlers keep `this`, so the object must stay at its address for as long as its
// pickers can be used.
EntryFields::EntryFields(QWidget* owner, Widths widths, std::function<void(const Change&)> edit)
{
    m_entry = ScreenParts::picker(widths.entry, widths.entry, "green", owner);
    m_entry->setObjectName(QStringLiteral("entryPicker"));
    for (SlotTransition entry : {SlotTransition::crossfade, SlotTransition::cut})
        m_entry->addItem(SchedulingRules::entryLabel(entry), QVariant::fromValue(int(entry)));
    QObject::connect(m_entry, &QComboBox::activated, m_entry, [this, edit](int index) {
        const auto entry = SlotTransition(m_entry->itemData(index).toInt());
        // The choice is captured by value and worked out against the pair handed in at that time,
        // not against what the pickers show. Both halves are written back because choosing one can
        // change the other.
        edit([entry](SlotTransition& transition, SlotStay& stay, std::optional<int>&) {
            const auto pair = SchedulingRules::choosingEntry({transition, stay}, entry);
            transition = pair.transition;
            stay = pair.stay;
        });
    });

    m_stay = ScreenParts::picker(widths.stay, widths.stay, "violet", owner);
    m_stay->setObjectName(QStringLiteral("stayPicker"));
    for (SlotStay stay : kAllSlotStays)
        m_stay->addItem(SchedulingRules::stayLabel(stay), QVariant::fromValue(int(stay)));
    QObject::connect(m_stay, &QComboBox::activated, m_stay, [this, edit](int index) {
        const auto chosen = SlotStay(m_stay->itemData(index).toInt());
        edit([chosen](SlotTransition& transition, SlotStay& stay, std::optional<int>&) {
            const auto pair = SchedulingRules::choosingStay({transition, stay}, chosen);
            transition = pair.transition;
            stay = pair.stay;
        });
    });

    m_overlap = new QSpinBox(owner);
    m_overlap->setObjectName(QStringLiteral("overlapStepper"));
    // The lowest value, -1, stands for no stored overlap and shows the special text in place of a
    // number. So -1 stores nothing, while 0 stores a real overlap of zero seconds.
    m_overlap->setRange(-1, 30);
    m_overlap->setPrefix(QStringLiteral("Overlap "));
    m_overlap->setSuffix(QStringLiteral(" s"));
    m_overlap->setSpecialValueText(SchedulingRules::overlapText(std::nullopt));
    m_overlap->setFont(RackFonts::system(10, QFont::Normal));
    m_overlap->setMinimumWidth(widths.overlap);
    SchedulingRules::setTint(m_overlap, "green");
    m_overlap->setAccessibleName(QStringLiteral("Overlap"));
    // Unlike activated() on the pickers, valueChanged() also fires when code sets the value, so
    // show() has to block it.
    QObject::connect(m_overlap, &QSpinBox::valueChanged, m_overlap, [edit](int value) {
        edit([value](SlotTransition&, SlotStay&, std::optional<int>& overlap) {
            overlap = value < 0 ? std::nullopt : std::optional<int>(value);
        });
    });
}

void EntryFields::show(SlotTransition transition, SlotStay stay, std::optional<int> overlapSeconds)
{
    const SchedulingRules::EntryStay stored{transition, stay};
    const QSignalBlocker blockEntry(m_entry);
    const QSignalBlocker blockStay(m_stay);
    const QSignalBlocker blockOverlap(m_overlap);
    m_entry->setCurrentIndex(ScreenParts::indexOfData(m_entry, int(SchedulingRules::shownEntry(transition))));
    m_stay->setCurrentIndex(ScreenParts::indexOfData(m_stay, int(SchedulingRules::shownStay(stored))));
    // The spin box holds values to its range: a stored 45 shows as 30, and the record keeps 45
    // until the operator changes the stepper.
    m_overlap->setValue(overlapSeconds.value_or(-1));
    m_overlap->setVisible(SchedulingRules::showsOverlapStepper(stored));
}

} // namespace quorvane
