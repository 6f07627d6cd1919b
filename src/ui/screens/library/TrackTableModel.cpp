/*
 * Feeds the track table from a list of track ids, looking each track up in the store whenever a
 * cell is drawn. show fills the list; data then goes through cellText and track to the store, so
 * an edited track appears with its new values without a reset. Dragged rows leave the model as
 * lines of text that carry their ids.
 */
#include "ui/screens/library/TrackTableModel.h"

#include "core/Models.h"
#include "library/LibraryStore.h"
#include "ui/toolkit/RackFonts.h"

#include <QMimeData>

namespace quorvane {

namespace {

const QString kDash = QStringLiteral("\u2014");

} // namespace

TrackTableModel::TrackTableModel(LibraryStore& library, QObject* parent)
    : QAbstractTableModel(parent), m_library(library)
{}

// Rows follow the store's order. For a category, only the set from descendantIDs decides, so
// tracks without a category appear in the whole library alone. The reset makes views drop their
// old indexes, and m_rows must change only inside it.
void TrackTableModel::show(std::optional<int64_t> category)
{
    beginResetModel();
    m_category = category;
    m_rows.clear();
    const std::vector<Track>& all = m_library.tracks();
    if (!category) {
        m_rows.resize(all.size());
        for (size_t i = 0; i < all.size(); ++i)
            m_rows[i] = all[i].id;
    } else {
        const QSet<int64_t> ids = m_library.descendantIDs(*category);
        for (const Track& t : all)
            if (t.categoryID && ids.contains(*t.categoryID))
                m_rows.push_back(t.id);
    }
    endResetModel();
}

const Track& TrackTableModel::track(int row) const
{
    static const Track gone;
    const Track* t = m_library.find(trackID(row));
    return t ? *t : gone;
}

int TrackTableModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int TrackTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : kColumnCount;
}

QString TrackTableModel::cellText(int row, int column) const
{
    const Track& t = track(row);
    // Without this a row whose track has gone would still show dashes and times made from the
    // empty track.
    if (t.id == 0)
        return {};
    switch (column) {
    case kTitle:
        return t.title;
    case kArtist:
        return t.artist;
    case kAlbum:
        return t.album;
    case kType:
        return label(t.type);
    case kCategory:
        return t.categoryID ? m_library.path(t.categoryID) : kDash;
    case kLength:
        return formatTime(t.duration);
    case kStart:
        // Seconds with two decimals: a cueIn of 1.5 gives "1.50s".
        return QString::asprintf("%.2fs", t.cueIn);
    case kEnd:
        return t.cueOut > 0 ? formatTime(t.cueOut) : kDash;
    default:
        return {};
    }
}

QVariant TrackTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= int(m_rows.size()))
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return cellText(index.row(), index.column());
    case Qt::ToolTipRole:
        // Relies on the order of the Column enum: Title to Category get a tooltip, the times after
        // them none.
        return index.column() <= kCategory ? cellText(index.row(), index.column()) : QVariant();
    case Qt::FontRole:
        // Times line up in their columns.
        return index.column() >= kLength ? QVariant(RackFonts::system(12, QFont::Normal)) : QVariant();
    case kIDRole:
        return qint64(trackID(index.row()));
    default:
        return {};
    }
}

QVariant TrackTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    // The order must match the Column enum, whose values index this array.
    static const QString titles[] = {"Title",    "Artist", "Album", "Type",
                                     "Category", "Length", "Start", "End"};
    return section >= 0 && section < kColumnCount ? titles[section] : QVariant();
}

Qt::ItemFlags TrackTableModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemNeverHasChildren;
}

QStringList TrackTableModel::mimeTypes() const
{
    return {QStringLiteral("text/plain")};
}

QMimeData* TrackTableModel::mimeData(const QModelIndexList& indexes) const
{
    // A selected row arrives as one index per column, so two whole rows give 16 indexes. Sorting
    // puts equal rows side by side, which std::unique needs, and sets the table's order: rows 4
    // and 2 become 2, 4.
    std::vector<int> rows;
    for (const QModelIndex& index : indexes)
        if (index.isValid())
            rows.push_back(index.row());
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    QStringList lines;
    for (int row : rows)
        lines.append(QStringLiteral("track:") + QString::number(trackID(row)));
    auto* data = new QMimeData;
    data->setText(lines.join(QLatin1Char('\n')));
    return data;
}

} // namespace quorvane
