#pragma once

#include "core/Models.h"

#include <QAbstractListModel>
#include <QString>

#include <optional>
#include <vector>

namespace quorvane {

class LibraryStore;
class OncePerTurn;

/// The library browser's rows: the library's tracks in its own order, narrowed to a
/// category (and those below it) and to a search text found in the title or the artist,
/// ignoring case. The list is worked out again only when the filter or the library changes,
/// not on every repaint. Each row drags as "track:" + its id. Main thread.
class LibraryTrackModel : public QAbstractListModel {
    Q_OBJECT
public:
    explicit LibraryTrackModel(LibraryStore& library, QObject* parent = nullptr);

    /// Absent = every track; an id that names no category any more gives no rows.
    void setCategory(std::optional<int64_t> category);
    std::optional<int64_t> category() const { return m_category; }
    /// Used as typed: not trimmed.
    void setSearch(const QString& search);
    const QString& search() const { return m_search; }

    const Track& track(int row) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    Qt::DropActions supportedDragActions() const override { return Qt::CopyAction; }

private:
    /// The category's tracks, then the search.
    void reload();
    /// With `narrowing`, looks again only at the rows the last search kept.
    void refilter(bool narrowing = false);

    LibraryStore& m_library;
    OncePerTurn* m_reload;
    std::optional<int64_t> m_category;
    QString m_search;
    std::vector<Track> m_inCategory;
    /// Positions in m_inCategory of the tracks the search keeps.
    std::vector<int> m_rows;
};

} // namespace quorvane
