#pragma once

#include "core/Models.h"
#include "ui/screens/scheduling/SlotRow.h"

#include <QHash>
#include <QUuid>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QVBoxLayout;

namespace quorvane {

class ClockStore;
class LibraryStore;

/// The clock editor's slot rows, one SlotRow per slot of the clock being edited, in its
/// order. A row stays with its slot across edits (its pickers keep their lists) and is
/// dropped once its slot leaves; a row dragged by its handle and dropped asks for the move.
/// Main thread.
class ClockSlotList : public QWidget {
    Q_OBJECT
public:
    /// `bind` gives a new row its way to the slot with that id.
    ClockSlotList(const LibraryStore& library, const ClockStore& clocks,
                  std::function<SlotRow::Binding(QUuid)> bind, QWidget* parent = nullptr);

    /// Makes, keeps, orders and drops rows to match the slots of `clock` (none: no rows).
    void follow(const std::optional<HourClock>& clock);
    /// Shows each row's slot again, numbered from 1, as a slot of the clock with this id.
    void refresh(int64_t clockID);
    /// The categories changed: each row rebuilds its category pickers at its next refresh.
    void categoriesChanged();
    /// The rows in the clock's order.
    const std::vector<SlotRow*>& rows() const { return m_rows; }

Q_SIGNALS:
    /// A row was dropped: the slot at `from` goes before the slot at `toOffset` (counted
    /// before the move).
    void moveAsked(int from, int toOffset);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    const LibraryStore& m_library;
    const ClockStore& m_clocks;
    std::function<SlotRow::Binding(QUuid)> m_bind;
    QVBoxLayout* m_layout;
    QHash<QUuid, SlotRow*> m_rowByID;
    std::vector<SlotRow*> m_rows;
};

} // namespace quorvane
