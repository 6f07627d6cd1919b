#pragma once

#include <QHash>
#include <QWidget>

#include <vector>

class QPushButton;
class QStackedWidget;
class QStandardItemModel;
class QVBoxLayout;

namespace quorvane {

class AutoDJ;
class EventRow;
class LibraryStore;
class TimedEventStore;

/// The timed events of the PROGRAM tab: what they are for, the New Event key and one
/// EventRow per event in the store's order. Rows are kept by event id, so a row that stays
/// keeps its state when the list is reordered; all rows share one model of the category
/// choices. Main thread.
class EventsView : public QWidget {
    Q_OBJECT
public:
    EventsView(TimedEventStore& store, LibraryStore& library, AutoDJ& dj, QWidget* parent = nullptr);

    QPushButton* newEventButton() const { return m_newEvent; }
    bool showsEmptyState() const;
    /// The rows in the store's order.
    const std::vector<EventRow*>& rows() const { return m_rows; }

private:
    QWidget* buildEmptyState();
    void rebuildCategories();
    void syncRows();

    TimedEventStore& m_store;
    LibraryStore& m_library;
    AutoDJ& m_dj;
    QStandardItemModel* m_categories;
    QPushButton* m_newEvent = nullptr;
    QStackedWidget* m_pages = nullptr;
    QWidget* m_list = nullptr;
    QVBoxLayout* m_column = nullptr;
    QHash<int64_t, EventRow*> m_rowByID;
    std::vector<EventRow*> m_rows;
};

} // namespace quorvane
