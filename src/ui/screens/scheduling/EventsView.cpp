/*
 * Keeps a scrolling list of event rows in step with the event store. When the store announces a
 * change, syncRows() matches rows to events by id, fixes their order and picks the list or the
 * empty page, then buildRowsInView() gives controls to the rows near the visible part. Scrolling
 * and resizing lead to that last step too. Library changes take another path: the shared category
 * model is refilled and the existing rows are refreshed without touching their order.
 */
#include "ui/screens/scheduling/EventsView.h"

#include "library/LibraryStore.h"
#include "scheduling/TimedEventStore.h"
#include "ui/screens/scheduling/EventRow.h"
#include "ui/screens/scheduling/SchedulingRules.h"
#include "ui/screens/scheduling/ScreenParts.h"
#include "ui/toolkit/OncePerTurn.h"
#include "ui/toolkit/Rack.h"
#include "ui/toolkit/RackEnvironment.h"
#include "ui/toolkit/RackFonts.h"
#include "ui/toolkit/RackPanel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QVBoxLayout>

namespace quorvane {

// The order of the steps matters: the page stack exists before buildEmptyState() parents a page to
// it, and the category model is filled before syncRows() makes the first rows, which are handed
// that model.
EventsView::EventsView(TimedEventStore& store, LibraryStore& library, AutoDJ& dj, QWidget* parent)
    : QWidget(parent), m_store(store), m_library(library), m_dj(dj),
      m_categories(new QStandardItemModel(this))
{
    const SkinPalette& skin = Rack::current();
    setStyleSheet(SchedulingRules::tintStyleSheet(skin));
    RackEnvironment::setPanelFill(this, true);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(4, 4, 4, 4);
    auto* panel = new RackPanel(QStringLiteral("Timed Events"), skin.violet, true, 10, this);
    outer->addWidget(panel);
    auto* content = new QWidget(panel);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);

    auto* header = new QHBoxLayout;
    QLabel* about = ScreenParts::caption(
        QStringLiteral(
            "Fires at an exact time, whatever clock is on air — including several times an hour, which is "
            "how station IDs are usually run. Use hour clocks for the regular rotation, events for fixed "
            "appointments."),
        skin.textDim, content);
    about->setWordWrap(true);
    header->addWidget(about, 1);
    m_newEvent = ScreenParts::key(QStringLiteral("+ New Event"), skin.violet, true, content);
    m_newEvent->setObjectName(QStringLiteral("newEventButton"));
    // The key only asks the store for a new event. Its row appears when the store emits
    // eventsChanged and syncRows() runs.
    connect(m_newEvent, &QPushButton::clicked, &m_store, &TimedEventStore::addNewEvent);
    header->addWidget(m_newEvent, 0, Qt::AlignVCenter);
    column->addLayout(header);

    m_pages = new QStackedWidget(content);
    auto* area = m_area = new QScrollArea(m_pages);
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // A taller viewport brings more rows into view without moving the scroll bar, so resizes are
    // watched as well as the bar's value.
    area->viewport()->installEventFilter(this);
    connect(area->verticalScrollBar(), &QScrollBar::valueChanged, this, &EventsView::buildRowsInView);
    m_list = new QWidget(area);
    m_column = new QVBoxLayout(m_list);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(10);
    // The stretch stays last: syncRows() inserts rows at indexes before it, so a short list is
    // packed at the top instead of spread over the height.
    m_column->addStretch(1);
    area->setWidget(m_list);
    m_pages->addWidget(area);
    m_pages->addWidget(buildEmptyState());
    column->addWidget(m_pages, 1);
    panel->setContent(content);

    connect(&m_store, &TimedEventStore::eventsChanged, this, &EventsView::syncRows);
    // A row names its chosen track; an import's many announcements in one turn need one refresh.
    m_rowsRefresh = new OncePerTurn([this] { refreshRows(); }, this);
    connect(&m_library, &LibraryStore::categoriesChanged, this, [this] {
        rebuildCategories();
        refreshRows();
    });
    connect(&m_library, &LibraryStore::tracksChanged, m_rowsRefresh, &OncePerTurn::request);
    rebuildCategories();
    syncRows();
}

QWidget* EventsView::buildEmptyState()
{
    const SkinPalette& skin = Rack::current();
    QColor softer = skin.textDim;
    softer.setAlphaF(0.7f);
    QLabel* title = ScreenParts::label(QStringLiteral("No timed events"), RackFonts::label(11, QFont::Bold),
                                       skin.textDim, nullptr);
    QLabel* example =
        ScreenParts::caption(QStringLiteral("For example: a station ID 3× an hour at :00, :20 and :40, or "
                                            "a programme every Friday at 19:00."),
                             softer, nullptr);
    example->setWordWrap(true);
    return ScreenParts::emptyPage(RackGlyph::Kind::calendar, {title, example}, m_pages);
}

bool EventsView::showsEmptyState() const
{
    return m_pages->currentIndex() == 1;
}

// Row 0, "Any category", carries no Qt::UserRole data; each later row carries its category's id
// there. The model object stays the same because the rows hold a pointer to it, so only its
// contents are replaced.
void EventsView::rebuildCategories()
{
    m_categories->clear();
    m_categories->appendRow(new QStandardItem(QStringLiteral("Any category")));
    for (const CategoryChoice& choice : m_library.categoryPaths()) {
        auto* item = new QStandardItem(choice.path);
        item->setData(QVariant::fromValue<qlonglong>(choice.id), Qt::UserRole);
        m_categories->appendRow(item);
    }
}

void EventsView::refreshRows()
{
    // This refresh covers whatever a pending request would have shown, so the pending one is
    // dropped and the rows are not refreshed twice.
    m_rowsRefresh->cancel();
    for (EventRow* row : m_rows)
        row->refresh();
}

// Each row still wanted is taken out of m_rowByID, so what remains there after the loop is exactly
// the rows whose events left the store. Those are hidden and removed from the layout, and the map
// is then replaced by the new one.
void EventsView::syncRows()
{
    QHash<int64_t, EventRow*> keep;
    std::vector<EventRow*> ordered;
    for (const TimedEvent& event : m_store.events()) {
        // An id that comes twice gets one row, at its first place. A second pass would no longer
        // find the row in m_rowByID and would create another for the same event.
        if (keep.contains(event.id))
            continue;
        EventRow* row = m_rowByID.take(event.id);
        if (!row)
            row = new EventRow(event.id, m_store, m_library, m_dj, m_categories, m_list);
        keep.insert(event.id, row);
        ordered.push_back(row);
    }
    // A row whose event left goes later: its own delete key may be on the stack.
    for (EventRow* gone : std::as_const(m_rowByID)) {
        gone->hide();
        m_column->removeWidget(gone);
        gone->deleteLater();
    }
    m_rowByID = std::move(keep);
    // Only a changed set or order of row pointers touches the layout; an edit inside one event
    // leaves it alone. All rows are taken out first so that index i is the final place of row i.
    if (ordered != m_rows) {
        for (EventRow* row : ordered)
            m_column->removeWidget(row);
        for (size_t i = 0; i < ordered.size(); ++i)
            m_column->insertWidget(int(i), ordered[i]);
    }
    m_rows = std::move(ordered);
    for (EventRow* row : m_rows)
        row->refresh();
    m_pages->setCurrentIndex(m_rows.empty() ? 1 : 0);
    buildRowsInView();
}

bool EventsView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_area->viewport() && event->type() == QEvent::Resize)
        buildRowsInView();
    return QWidget::eventFilter(watched, event);
}

void EventsView::buildRowsInView()
{
    if (m_rows.empty())
        return;
    if (m_rowHeight == 0) {
        // The first row is built to learn the height every row takes.
        EventRow* first = m_rows.front();
        first->build();
        // Polishing applies the style sheet and fonts before the size hint is read; an unpolished
        // row could report another height, and this one is kept for all later calls.
        first->ensurePolished();
        m_rowHeight = first->sizeHint().height();
    }
    // Rows stand one under the other at equal heights, so the ones in view follow from the
    // scroll position alone, without waiting for the list's layout.
    const int pitch = m_rowHeight + m_column->spacing();
    const int view = m_area->viewport()->height();
    // The range reaches half a view beyond both edges. With a view of 600, a scroll value of 1000,
    // rows 90 high and a spacing of 10, it runs from 700 to 1900 and the pitch is 100, so rows 7
    // to 19 are built.
    const int top = m_area->verticalScrollBar()->value() - view / 2;
    const int bottom = m_area->verticalScrollBar()->value() + view + view / 2;
    const std::vector<EventRow*> rows = m_rows; // a row's first showing may save its event
    for (size_t i = 0; i < rows.size(); ++i) {
        const int y = int(i) * pitch;
        // Rows out of range get the height too, so the list has its full length and the computed
        // positions hold before their controls exist.
        rows[i]->setPlaceholderHeight(m_rowHeight);
        if (y + m_rowHeight >= top && y <= bottom)
            rows[i]->build();
    }
}

} // namespace quorvane
