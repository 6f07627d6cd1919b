#pragma once

#include <QAbstractTableModel>

#include <optional>
#include <vector>

namespace quorvane {

class LibraryStore;
struct Track;

/// The rows of the library's track table: the tracks of one category (and those below it),
/// or the whole library, kept as ids into the store's own list so no track is copied. The
/// screen resets it when the tracks or the category change, never for a status change. As
/// rows are ids, the table stays true to the store while a reset waits for its turn: a row
/// shows its track as it is now, and a row whose track is gone shows nothing.
class TrackTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { kTitle, kArtist, kAlbum, kType, kCategory, kLength, kStart, kEnd, kColumnCount };
    static constexpr int kIDRole = Qt::UserRole + 1;

    explicit TrackTableModel(LibraryStore& library, QObject* parent = nullptr);

    /// Shows the tracks of `category` (none: every track) as the store holds them now.
    void show(std::optional<int64_t> category);
    std::optional<int64_t> category() const { return m_category; }
    /// The row's track; an empty one (id 0) when the track has left the library since.
    const Track& track(int row) const;
    int64_t trackID(int row) const { return m_rows[size_t(row)]; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QStringList mimeTypes() const override;
    /// One "track:<id>" line per dragged row, in table order.
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    Qt::DropActions supportedDragActions() const override { return Qt::CopyAction; }

    /// The text of one cell.
    QString cellText(int row, int column) const;

private:
    LibraryStore& m_library;
    std::optional<int64_t> m_category;
    std::vector<int64_t> m_rows;
};

} // namespace quorvane
