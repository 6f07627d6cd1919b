#pragma once

#include "core/Models.h"

#include <QAbstractListModel>

#include <vector>

namespace quorvane {

class AutoDJ;

/// The play queue as list rows, head first, brought up to date on every change the Auto DJ
/// announces. Each row drags as "queue:" + its item's id in upper case. Main thread.
class QueueModel : public QAbstractListModel {
    Q_OBJECT
public:
    explicit QueueModel(AutoDJ& dj, QObject* parent = nullptr);

    const QueueItem& item(int row) const { return m_items[size_t(row)]; }
    /// The drag text of a queue item.
    static QString payload(const QueueItem& item);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    Qt::DropActions supportedDragActions() const override { return Qt::MoveAction | Qt::CopyAction; }
    Qt::DropActions supportedDropActions() const override { return Qt::MoveAction | Qt::CopyAction; }

private:
    void reload();

    AutoDJ& m_dj;
    std::vector<QueueItem> m_items;
};

} // namespace quorvane
