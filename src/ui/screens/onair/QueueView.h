#pragma once

#include "core/Models.h"

#include <QWidget>

#include <vector>

class QLabel;
class QListView;
class QMenu;
class QPushButton;

namespace quorvane {

class AutoDJ;
class QueueModel;

/// The On Air screen's "Play Queue": the Auto DJ's queue in playing order with its planned
/// starts, and the operator's ways of editing it: FILL, REBUILD and CLEAR, dragging rows to
/// reorder them, a row's menu (Play Now, Move to Top, Remove), the delete key, and library
/// tracks dropped from anywhere. Every edit goes to the Auto DJ and is followed by a
/// re-timing, so the planned starts and the next-up information stay true. Main thread.
class QueueView : public QWidget {
    Q_OBJECT
public:
    explicit QueueView(AutoDJ& dj, QWidget* parent = nullptr);

    /// The header's sum of the items' lengths, each counted as at least 0.5 s.
    static double totalSeconds(const std::vector<QueueItem>& queue);
    /// "N TRACKS · m:ss".
    static QString headerText(const std::vector<QueueItem>& queue);

    /// The menu of the row's item (the caller owns it).
    QMenu* rowMenu(int row, QWidget* parent);
    /// The list's own reordering: the item with `id` to `destination`, counted in the queue
    /// before the move, then a re-timing.
    void moveRow(const QUuid& id, int destination);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void follow();
    void clear();
    void remove(const QUuid& id);
    /// Where a drop at `pos` on the list lands, as a position in the queue.
    int dropRow(const QPoint& pos) const;

    AutoDJ& m_dj;
    QueueModel* m_model;
    QLabel* m_header;
    QPushButton* m_fill;
    QPushButton* m_rebuild;
    QPushButton* m_clear;
    QWidget* m_rows;
    QListView* m_list;
    QWidget* m_empty;
};

} // namespace quorvane
