#pragma once

#include <QSet>
#include <QWidget>

#include <optional>

class QLabel;
class QMenu;
class QProgressBar;
class QTableView;

namespace quorvane {

class AutoDJ;
class LibraryStore;
class OncePerTurn;
class TrackTableModel;
class WatchedFolderStore;

/// The middle of the library's track panel: the tracks of the chosen category, which the
/// operator selects, drags onto the queue or a deck, queues, retags, moves and removes, and
/// under them the count and the progress of imports and folder scans.
///
/// The selection is a set of track ids that outlives a change of category, so rows picked
/// in one category are still picked on coming back. Every action works on the selected ids
/// among the rows shown, never on ones the operator cannot see.
class LibraryTrackPanel : public QWidget {
    Q_OBJECT
public:
    LibraryTrackPanel(LibraryStore& library, WatchedFolderStore& watched, AutoDJ& dj,
                      QWidget* parent = nullptr);

    /// Shows the tracks of `category` (none: the whole library) as the store holds them now.
    void showCategory(std::optional<int64_t> category);
    std::optional<int64_t> category() const;
    /// The store's tracks changed: the table shows them again once the changes of this turn
    /// of the event loop are in. An import announces every track it adds, many in one turn,
    /// and resetting a large table for each would hold up the main thread.
    void refreshSoon();

    /// Appends the rows shown whose ids are in `ids` to the play queue as the operator's own
    /// items, in the table's order; other ids are ignored.
    void addToQueue(const QSet<int64_t>& ids);
    /// "Remove Selected": removes the selected rows shown, then clears the selection.
    void removeSelected();
    /// Every selected id, those of rows not shown included.
    const QSet<int64_t>& selection() const { return m_selection; }
    /// The selected ids among the rows shown.
    QSet<int64_t> shownSelection() const;
    void clearSelection();

    /// The context menu for a point of the table's viewport, built now; the caller owns it.
    QMenu* menuAt(const QPoint& viewportPos);

    TrackTableModel* model() const { return m_model; }

Q_SIGNALS:
    /// Whether any selected row is shown changed.
    void canRemoveChanged(bool can);

private:
    void followTableSelection();
    void selectShownRows();
    void updateFooter();
    void noteCanRemove();
    /// After the operator's own change: the table follows it at once, not a turn later.
    void refreshNow();

    LibraryStore& m_library;
    WatchedFolderStore& m_watched;
    AutoDJ& m_dj;
    TrackTableModel* m_model;
    QTableView* m_table;
    QLabel* m_count;
    QProgressBar* m_spinner;
    QLabel* m_status;
    QSet<int64_t> m_selection;
    bool m_selecting = false;
    OncePerTurn* m_refresh;
    bool m_canRemove = false;
};

} // namespace quorvane
