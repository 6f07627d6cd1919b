/*
 * Places the clock editor, schedule and events panes by proportion, without a layout object.
 * frames() computes the geometry from a size alone, and resizeEvent() applies it to the panes. The
 * width of the editor's clock list travels separately, through listWidthChanged().
 */
#include "ui/screens/shell/ProgramView.h"

#include "ui/screens/scheduling/ClockEditorView.h"
#include "ui/screens/scheduling/EventsView.h"
#include "ui/screens/scheduling/ScheduleView.h"
#include "ui/toolkit/PaneGeometry.h"

#include <algorithm>

namespace quorvane {

ProgramView::ProgramView(const StationStores& stores, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ProgramView"));
    // The list starts at the width for the size the view has now; the connection below carries
    // later changes.
    auto* editor = new ClockEditorView(stores.clocks, stores.library, int(frames(size()).listWidth), this);
    connect(this, &ProgramView::listWidthChanged, editor,
            [editor](qreal width) { editor->setListWidth(int(width)); });
    m_clockEditor = editor;
    m_clockEditor->setObjectName(QStringLiteral("clockEditor"));
    m_schedule = new ScheduleView(stores.clocks, stores.library, nullptr, this);
    m_schedule->setObjectName(QStringLiteral("schedule"));
    m_events = new EventsView(stores.events, stores.library, stores.dj, this);
    m_events->setObjectName(QStringLiteral("events"));
}

// At 1000 × 800 the editor is 600 × 528, the schedule takes the other 400 and the events pane the
// lower 272. The list would be 160 wide but is held at 200; it grows only once the view is wider
// than 1250.
ProgramView::Frames ProgramView::frames(QSizeF size)
{
    const qreal w = size.width();
    const qreal h = size.height();
    const qreal top = 0.66 * h;
    const qreal editor = 0.6 * w;
    Frames f;
    f.listWidth = std::max(0.16 * w, 200.0);
    f.clockEditor = QRectF(0, 0, editor, top);
    f.schedule = QRectF(editor, 0, w - editor, top);
    f.events = QRectF(0, top, w, h - top);
    return f;
}

void ProgramView::resizeEvent(QResizeEvent*)
{
    const Frames f = frames(size());
    m_clockEditor->setGeometry(snappedFrame(f.clockEditor));
    m_schedule->setGeometry(snappedFrame(f.schedule));
    m_events->setGeometry(snappedFrame(f.events));
    // m_listWidth starts at 0 and frames() never gives less than 200, so the first resize always
    // emits. Later ones emit only when the width really changes.
    if (f.listWidth != m_listWidth) {
        m_listWidth = f.listWidth;
        Q_EMIT listWidthChanged(m_listWidth);
    }
}

} // namespace quorvane
