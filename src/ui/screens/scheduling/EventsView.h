#pragma once

#include <QHash>
#include <QWidget>

#include <vector>

class QPushButton;
class QScrollArea;
class QStackedWidget;
class QStandardItemModel;
class QVBoxLayout;

namespace quorvane {

class AutoDJ;
class EventRow;
class LibraryStore;
class OncePerTurn;
class TimedEventStore;

/// The timed events of the PROGRAM tab: what they are for, the New Event key and one
/// EventRow per event in the store's order. Rows are kept by event id, so a row that stays
/// keeps its state when the list is reordered; all rows share one model of the category
/// choices. A row builds its controls when it comes near the visible part of the list, so
/// hundreds of events open as quickly as a few. Main thread.
class EventsView : public QWidget {
    Q_OBJECT
public:
    EventsView(TimedEventStore& store, LibraryStore& library, AutoDJ& dj, QWidget* parent = nullptr);

    bool showsEmptyState() const;
    /// The rows in the store's order.
    const std::vector<EventRow*>& rows() const { return m_rows; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* buildEmptyState();
    void rebuildCategories();
    /// Every row shows its event and the library as they are now.
    void refreshRows();
    void syncRows();
    /// Builds the rows in view and those within half a view of it.
    void buildRowsInView();

    TimedEventStore& m_store;
    LibraryStore& m_library;
    AutoDJ& m_dj;
    QStandardItemModel* m_categories;
    OncePerTurn* m_rowsRefresh = nullptr;
    QPushButton* m_newEvent = nullptr;
    QStackedWidget* m_pages = nullptr;
    QScrollArea* m_area = nullptr;
    QWidget* m_list = nullptr;
    /// A built row's height, which the rows not built yet take; 0 until one is built.
    int m_rowHeight = 0;
    QVBoxLayout* m_column = nullptr;
    QHash<int64_t, EventRow*> m_rowByID;
    std::vector<EventRow*> m_rows;
};

} // namespace quorvane
