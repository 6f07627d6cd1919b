/*
 * Keeps one row widget per slot of a clock and turns a dropped row into a request to move its
 * slot. follow() matches the rows to the clock's slots, and refresh() then numbers, fills and
 * shows them, so it belongs after follow(). The id map finds the row to reuse, while the vector
 * holds the order that numbering and drops rely on. A drop moves no widget: it emits moveAsked(),
 * and the new order appears when follow() gets the changed clock.
 */
#include "ui/screens/scheduling/ClockSlotList.h"

#include <QDropEvent>
#include <QMimeData>
#include <QVBoxLayout>

#include <algorithm>

namespace quorvane {

namespace {

bool carriesSlot(QDropEvent* event)
{
    return event->mimeData()->hasFormat(SlotRow::mimeType());
}

} // namespace

// Both stores are held by reference and must outlive the list.
ClockSlotList::ClockSlotList(const LibraryStore& library, const ClockStore& clocks,
                             std::function<SlotRow::Binding(QUuid)> bind, QWidget* parent)
    : QWidget(parent), m_library(library), m_clocks(clocks), m_bind(std::move(bind))
{
    setAcceptDrops(true);
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(6, 4, 6, 4);
    m_layout->setSpacing(2);
    // The stretch stays behind the last row and pushes the rows to the top.
    m_layout->addStretch(1);
}

// Rows still needed are taken out of the old map, so whatever remains in it belongs to slots that
// left. A repeated slot id gets one row, at its first place.
void ClockSlotList::follow(const std::optional<HourClock>& clock)
{
    QHash<QUuid, SlotRow*> keep;
    std::vector<SlotRow*> ordered;
    if (clock) {
        for (const ClockSlot& slot : clock->slots) {
            if (keep.contains(slot.id))
                continue;
            SlotRow* row = m_rowByID.take(slot.id);
            if (!row)
                row = new SlotRow(m_library, m_clocks, slot.id, m_bind(slot.id), this);
            keep.insert(slot.id, row);
            ordered.push_back(row);
        }
    }
    // Rows whose slot left go later: the delete key that removed one is still on the stack.
    for (SlotRow* gone : std::as_const(m_rowByID)) {
        // Hidden at once, since deleteLater() leaves the widget alive until control returns to the
        // event loop.
        gone->hide();
        m_layout->removeWidget(gone);
        gone->deleteLater();
    }
    m_rowByID = std::move(keep);
    // The layout is touched only if a row came, went or moved. All rows come out before any goes
    // in, so indexes count from 0 and end before the stretch.
    if (ordered != m_rows) {
        for (SlotRow* row : ordered)
            m_layout->removeWidget(row);
        for (size_t i = 0; i < ordered.size(); ++i)
            m_layout->insertWidget(int(i), ordered[i]);
    }
    m_rows = std::move(ordered);
}

void ClockSlotList::refresh(int64_t clockID)
{
    for (size_t i = 0; i < m_rows.size(); ++i) {
        m_rows[i]->setClockID(clockID);
        m_rows[i]->setNumber(int(i) + 1);
        m_rows[i]->refresh();
        m_rows[i]->show();
    }
}

void ClockSlotList::categoriesChanged()
{
    for (SlotRow* row : m_rows)
        row->categoriesChanged();
}

void ClockSlotList::dragEnterEvent(QDragEnterEvent* event)
{
    dragMoveEvent(event);
}

// Also decides for dragEnterEvent(); an entering drag must be accepted for its moves to arrive.
void ClockSlotList::dragMoveEvent(QDragMoveEvent* event)
{
    if (!carriesSlot(event)) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::MoveAction);
    event->accept();
}

void ClockSlotList::dropEvent(QDropEvent* event)
{
    if (!carriesSlot(event))
        return;
    const QUuid id(QString::fromLatin1(event->mimeData()->data(SlotRow::mimeType())));
    // An id without a row here, such as a slot removed during the drag, ends the drop with no
    // request.
    const auto from =
        std::find_if(m_rows.begin(), m_rows.end(), [&](SlotRow* r) { return r->slotID() == id; });
    if (from == m_rows.end())
        return;
    // The offset is the first row whose middle lies below the drop point.
    const int y = event->position().toPoint().y();
    // Below every middle means the end. With middles at 20, 60 and 100, a drop at 70 gives 2 and
    // one at 110 gives 3.
    int offset = int(m_rows.size());
    for (size_t i = 0; i < m_rows.size(); ++i) {
        if (y < m_rows[i]->geometry().center().y()) {
            offset = int(i);
            break;
        }
    }
    event->acceptProposedAction();
    Q_EMIT moveAsked(int(from - m_rows.begin()), offset);
}

} // namespace quorvane
