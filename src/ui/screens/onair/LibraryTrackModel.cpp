#include "ui/screens/onair/LibraryTrackModel.h"

#include "core/Models.h"
#include "library/LibraryStore.h"
#include "ui/toolkit/OncePerTurn.h"

#include <QMimeData>

namespace quorvane {

LibraryTrackModel::LibraryTrackModel(LibraryStore& library, QObject* parent)
    : QAbstractListModel(parent), m_library(library), m_reload(new OncePerTurn([this] { reload(); }, this))
{
    // An import announces every track it adds, many in one turn: the list is worked out once
    // after them. Its rows are copies, so they stay sound until then.
    connect(&library, &LibraryStore::tracksChanged, m_reload, &OncePerTurn::request);
    connect(&library, &LibraryStore::categoriesChanged, m_reload, &OncePerTurn::request);
    reload();
}

void LibraryTrackModel::setCategory(std::optional<int64_t> category)
{
    if (category == m_category)
        return;
    m_category = category;
    reload();
}

void LibraryTrackModel::setSearch(const QString& search)
{
    if (search == m_search)
        return;
    // A text that holds the last one can only match fewer tracks: typing on into the field
    // looks again only at the rows already shown.
    const bool narrowing = !m_search.isEmpty() && search.contains(m_search, Qt::CaseInsensitive);
    m_search = search;
    refilter(narrowing);
}

const Track& LibraryTrackModel::track(int row) const
{
    return m_inCategory[size_t(m_rows[size_t(row)])];
}

void LibraryTrackModel::reload()
{
    m_reload->cancel();
    // Copies share their texts with the library's, so this costs little even for a large
    // library; it runs only when the category or the library changes, not per keystroke.
    // While the library reads its tracks on a worker (at the station's start, after a re-scan),
    // the list keeps what it shows rather than hold the window up; the tracks' arrival reloads it.
    if (!m_library.tracksLoaded())
        return;
    m_inCategory = m_library.tracks(m_category);
    refilter();
}

void LibraryTrackModel::refilter(bool narrowing)
{
    beginResetModel();
    const auto kept = [this](int i) {
        const Track& t = m_inCategory[size_t(i)];
        return m_search.isEmpty() || t.title.contains(m_search, Qt::CaseInsensitive) ||
               t.artist.contains(m_search, Qt::CaseInsensitive);
    };
    if (narrowing) {
        std::erase_if(m_rows, [&](int i) { return !kept(i); });
    } else {
        m_rows.clear();
        for (int i = 0; i < int(m_inCategory.size()); ++i)
            if (kept(i))
                m_rows.push_back(i);
    }
    endResetModel();
}

int LibraryTrackModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant LibraryTrackModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const Track& t = track(index.row());
    if (role == Qt::DisplayRole)
        return t.title;
    if (role == Qt::ToolTipRole)
        return t.artist.isEmpty() ? t.title : t.title + QStringLiteral(" \u00B7 ") + t.artist;
    return {};
}

Qt::ItemFlags LibraryTrackModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled;
}

QStringList LibraryTrackModel::mimeTypes() const
{
    return {QStringLiteral("text/plain")};
}

QMimeData* LibraryTrackModel::mimeData(const QModelIndexList& indexes) const
{
    if (indexes.isEmpty())
        return nullptr;
    auto* mime = new QMimeData;
    mime->setText(QStringLiteral("track:") + QString::number(track(indexes.first().row()).id));
    return mime;
}

} // namespace quorvane
