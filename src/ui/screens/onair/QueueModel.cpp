/*
 * Serves a flat list from its own copy of the Auto DJ's queue, replaced as a whole on each
 * queueChanged. Row numbers and references from item() hold only until the next reload, so callers
 * that wait should keep an item's id.
 */
#include "ui/screens/onair/QueueModel.h"

#include "scheduling/AutoDJ.h"

#include <QMimeData>

namespace quorvane {

QueueModel::QueueModel(AutoDJ& dj, QObject* parent) : QAbstractListModel(parent), m_dj(dj)
{
    connect(&dj, &AutoDJ::queueChanged, this, &QueueModel::reload);
    reload();
}

QString QueueModel::payload(const QueueItem& item)
{
    return QStringLiteral("queue:") + item.id.toString(QUuid::WithoutBraces).toUpper();
}

void QueueModel::reload()
{
    // The copy must change between the begin and end calls. A reset invalidates all indexes, so an
    // attached view loses its current row and selection with each queue change.
    beginResetModel();
    m_items = m_dj.queue();
    endResetModel();
}

int QueueModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_items.size());
}

QVariant QueueModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    if (role == Qt::DisplayRole)
        return item(index.row()).track.title;
    return {};
}

Qt::ItemFlags QueueModel::flags(const QModelIndex& index) const
{
    // The invalid index stands for the list itself: it takes drops, while single rows can only be
    // dragged.
    if (!index.isValid())
        return Qt::ItemIsDropEnabled;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled;
}

QStringList QueueModel::mimeTypes() const
{
    return {QStringLiteral("text/plain")};
}

QMimeData* QueueModel::mimeData(const QModelIndexList& indexes) const
{
    if (indexes.isEmpty())
        return nullptr;
    auto* mime = new QMimeData;
    mime->setText(payload(item(indexes.first().row())));
    return mime;
}

} // namespace quorvane
