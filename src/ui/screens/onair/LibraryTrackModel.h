#pragma once

#include "core/Models.h"

#include <QAbstractListModel>
#include <QSet>
#include <QString>

#include <optional>
#include <vector>

namespace quorvane {

class LibraryStore;
class OncePerTurn;

/// The library browser's rows: the library's tracks in its own order, narrowed to a
/// category (and those below it) and to a search text found in the title or the artist,
/// ignoring case. The list is copied from the library only when the category changes or the
/// library is read again; tracks that join, leave or change are followed row by row, so an
/// import into a library of 100,000 tracks costs the main thread per file, not per track held.
/// Each row drags as "track:" + its id. Main thread.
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
    /// Every row's title and artist are folded for the search, as they are shortly after each
    /// reload; until then a keystroke compares the raw texts, with the same answer but slower.
    bool textsFolded() const { return m_textsFolded; }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    Qt::DropActions supportedDragActions() const override { return Qt::CopyAction; }

private:
    /// A track of the category, with its title and artist case-folded once, so that a keystroke
    /// compares folded texts instead of folding 100,000 titles again. After a reload the folded
    /// texts are null until a worker has folded them; the search compares the raw texts meanwhile.
    struct Entry {
        Track track;
        QString foldedTitle;
        QString foldedArtist;
    };

    /// The category's tracks, then the search.
    void reload();
    /// With `narrowing`, looks again only at the rows the last search kept.
    void refilter(bool narrowing = false);
    bool inCategory(const Track& track) const;
    bool kept(const Entry& entry) const;
    /// Where `track` goes among `positions` (indexes into m_entries in list order).
    size_t placeOf(const std::vector<uint32_t>& positions, const Track& track) const;
    /// The entry of the library's `track` in m_order, or m_order.size() when it has none.
    size_t orderOf(const Track& track) const;

    void add(const QSet<int64_t>& ids);
    void remove(const QSet<int64_t>& ids);
    void edit(const QSet<int64_t>& ids);
    void insertEntry(const Track& track);
    /// Folds the titles and artists of the reloaded entries on a worker.
    void foldInBackground();
    /// The chosen category and those below it, as the library has them now.
    QSet<int64_t> categoryIDs() const;

    LibraryStore& m_library;
    OncePerTurn* m_reload;
    std::optional<int64_t> m_category;
    /// The chosen category and those below it.
    QSet<int64_t> m_categoryIDs;
    QString m_search;
    QString m_foldedSearch;
    /// The category's tracks in the order they came (a track that left keeps an empty entry until
    /// the next reload); m_order puts those still here in the list's order.
    std::vector<Entry> m_entries;
    std::vector<uint32_t> m_order;
    /// Moves on with every reload, so that a worker's folding for an older one is dropped.
    uint64_t m_reloads = 0;
    bool m_textsFolded = true;
    /// The entries the search keeps, in the list's order.
    std::vector<uint32_t> m_rows;
};

} // namespace quorvane
