#pragma once

#include "library/AudioAnalyzer.h"
#include "library/LibraryImporter.h"
#include "library/TrackPools.h"
#include "core/Models.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace quorvane {

class Database;
struct ArrangedTracks;

/// The station's music library in memory: the category tree and every track of the database,
/// as lists for the screens, with indexes and the pools the scheduler asks for many times per
/// planned hour (pools()). The only writer of the tables `tracks`, `categories`
/// and `meta`. Main thread only; every change is written at once and announced by a signal.
class LibraryStore : public QObject {
    Q_OBJECT
public:
    /// How the tracks are first read: at once, or on a worker as reloadTracks() reads them (the
    /// station's start, so that its window does not wait for 100,000 rows).
    enum class TrackLoading { now, inBackground };

    /// Seeds the five top-level categories once per database, then reads both tables; the
    /// tracks as `loading` says.
    explicit LibraryStore(Database& db, TrackLoading loading = TrackLoading::now, QObject* parent = nullptr);
    ~LibraryStore() override;

    /// Every category in name order (case-insensitive), plus those ensurePath added since.
    const std::vector<LibraryCategory>& categories() const { return m_categories; }
    /// The category forest built from categories().
    const std::vector<CategoryNode>& tree() const { return m_tree; }
    /// Every track in title order (case-insensitive), plus those inserted since. While a reload
    /// reads the table on its worker, this and every other call that reads or changes the tracks
    /// answers from the list in place; only the first read, with no list in place yet, is waited
    /// for.
    const std::vector<Track>& tracks() const
    {
        awaitTracks();
        return m_tracks;
    }
    /// Whether `a` comes before `b` in tracks(): by title ignoring the case of ASCII letters,
    /// then by id. Any thread.
    static bool listsBefore(const Track& a, const Track& b);
    /// tracks() stands in title order, as listsBefore() compares: false from an insert until the
    /// import's closing step has put the tracks it added in their places.
    bool tracksInOrder() const
    {
        awaitTracks();
        return m_tracksInOrder;
    }
    /// While tracksReplaced() is announced: the tracks as read, copied on the reading worker for
    /// a view that keeps its own rows, so that it need not copy 100,000 tracks on the main
    /// thread. Empty once taken, and where the read was made on the main thread.
    std::vector<Track> takeTracksAsRead() { return std::exchange(m_tracksAsRead, {}); }
    /// False only while a read runs on its worker; tracksChanged() comes when it ends. A view
    /// that must not wait keeps showing what it showed (nothing, at the start) until then.
    bool tracksLoaded() const { return !m_pendingLoad; }

    /// No category: every track. Otherwise the tracks of the category and its descendants.
    std::vector<Track> tracks(std::optional<int64_t> category) const;
    /// The pools, rotations and latest plays of tracks(), kept in step with every change.
    const TrackPools& pools() const { return m_pools; }
    /// Imports and the silence re-scan.
    LibraryImporter& importer() { return *m_importer; }
    const LibraryImporter& importer() const { return *m_importer; }
    /// "A › B › C"; "Any category" for none; "Uncategorised" for an id that names nothing.
    QString path(std::optional<int64_t> category) const;
    /// Every category with its path, sorted by path in the user's locale, ignoring case.
    std::vector<CategoryChoice> categoryPaths() const;
    std::vector<LibraryCategory> topLevelCategories() const;
    std::optional<Track> track(int64_t id) const;
    /// The track with this id in tracks(), or null; valid until the tracks next change.
    const Track* find(int64_t id) const;
    /// The category and every category below it; an unknown id gives itself alone.
    QSet<int64_t> descendantIDs(int64_t category) const;
    /// The type a category's name (or its nearest named ancestor's) suggests for imports.
    std::optional<TrackType> suggestedType(std::optional<int64_t> category) const;

    /// Finds or creates the chain of names below `parent`; returns the last one's id, `parent`
    /// for no names, and none when a category could not be created.
    std::optional<int64_t> ensurePath(const QStringList& names, std::optional<int64_t> parent);
    /// A new category with the trimmed name; none for a blank name or a failed insert.
    std::optional<int64_t> addCategory(const QString& name, std::optional<int64_t> parent);
    void renameCategory(int64_t category, const QString& name);
    void moveTracks(const QSet<int64_t>& ids, std::optional<int64_t> category);
    void setType(const QSet<int64_t>& ids, TrackType type);
    /// Removes the rows only; the audio files stay on disk.
    void removeTracks(const QSet<int64_t>& ids);
    /// Deletes the category with everything below it; the database's foreign keys keep its
    /// tracks, clock slots, timed events and watched folders with no category. Then both
    /// lists are read again and categoriesDeleted() is announced.
    void deleteCategory(int64_t category);
    void deleteEntireLibrary();
    /// Records that a track went on air now.
    void markPlayed(int64_t id);

    void reloadCategories();
    /// Reads the tracks again on a worker while the list stands (here and now inside a
    /// transaction or on a damaged file); tracksReplaced() and tracksChanged() come when they are
    /// in place. Changes made meanwhile go to the list in place and are made again to the read,
    /// which may have begun before they were written.
    void reloadTracks();

    bool trackExists(const QString& path);
    /// Refiles an existing track by its path.
    void setCategory(const QString& path, std::optional<int64_t> category, TrackType type);
    /// Adds a measured file. When the path is already in the table nothing is added and the
    /// existing row is returned; none when the row could not be written or read.
    std::optional<Track> insertTrack(const QString& path, const AudioAnalyzer::Result& info,
                                     std::optional<int64_t> category, TrackType type);

Q_SIGNALS:
    /// categories() and tree() changed.
    void categoriesChanged();
    /// Any change of tracks(), its order included. The four below come before it and say what
    /// changed, for a view that follows the rows instead of copying the list again.
    void tracksChanged();
    /// These tracks joined the list.
    void tracksAdded(const QSet<int64_t>& ids);
    /// These tracks left the list.
    void tracksRemoved(const QSet<int64_t>& ids);
    /// Fields of these tracks other than the title changed (category, type, last play).
    void tracksEdited(const QSet<int64_t>& ids);
    /// The list was read from the table again: any track may have joined, left or changed.
    void tracksReplaced();
    /// Tracks were deleted from the library or found never stored, once the list and the
    /// announcements above are done (the Auto DJ prunes its queue).
    void tracksDeleted();
    /// Categories were deleted, and with them the slots' categories in the database (the clock
    /// store reads its clocks again).
    void categoriesDeleted();

private:
    friend class LibraryImporter;
    struct PendingLoad;

    void seedIfNeeded();
    void rebuildCategoryIndex();
    /// Reads the tracks here and now.
    void readTracksNow();
    /// Puts the first read of the tracks in place, waiting for its worker if need be.
    void awaitTracks() const;
    void takeLoadedTracks();
    /// Where a list put in place comes from: a read of the table, or the list itself in order.
    enum class Arrival { read, rearranged };
    /// Makes `arranged` the list, its index and its latest plays, and announces it.
    void putInPlace(ArrangedTracks arranged, Arrival arrival);
    /// An import's closing step: the tracks it added joined the list at its end, and they take
    /// the places a reload would give them without the library being read again. Worked out on a
    /// worker and put in place in one step later; `placed` runs once they are.
    void placeAddedTracks(std::function<void()> placed);
    /// The same at once.
    void placeAddedTracksNow();
    /// Moves the tracks into `sorted` (made on the worker, with room to spare) in `order` (positions in
    /// m_tracks) and takes the index worked out for it.
    void applyPlacing(const std::vector<uint32_t>& order, QHash<int64_t, size_t> indexByID,
                      std::vector<Track> sorted);
    /// Rebuilds `m_indexByID` from `m_tracks`.
    void indexTracks();
    std::vector<CategoryNode> buildTree(std::optional<int64_t> parent) const;
    /// The category, its parent and so on up to the top.
    std::vector<const LibraryCategory*> ancestry(int64_t category) const;
    /// After tracks joined or left, or a track's fields other than its play time changed:
    /// drops the pools and moves their revision on.
    void tracksAltered();
    /// Makes `change`, which the caller has just made to the list in place, again to the read
    /// on its worker when it lands; nothing when no read runs. A change must leave a list that
    /// already holds it as it is.
    void replayOnRead(std::function<void()> change);
    std::optional<Track> readTrack(const QString& path);
    /// Runs `due` once the read under way (or the next one) is in place.
    void afterNextRead(std::function<void()> due) { m_onArrival.push_back(std::move(due)); }
    /// Rows an import wrote were found never stored: the tables are read again, and
    /// tracksDeleted() comes once the tracks are in place.
    void tracksNeverStored();

    Database& m_db;
    std::vector<LibraryCategory> m_categories;
    std::vector<CategoryNode> m_tree;
    std::vector<Track> m_tracks;

    QHash<int64_t, LibraryCategory> m_categoryByID;
    QHash<int64_t, std::vector<int64_t>> m_childrenByParent;
    // Memos filled on the first request; the answers they hold are a function of the tables.
    mutable QHash<int64_t, QSet<int64_t>> m_descendantCache;
    mutable QHash<int64_t, QString> m_pathCache;
    /// Position of each track in m_tracks.
    QHash<int64_t, size_t> m_indexByID;
    TrackPools m_pools{*this};
    bool m_tracksInOrder = true;
    /// What takeTracksAsRead() hands out.
    std::vector<Track> m_tracksAsRead;
    /// Moves on with every change of m_tracks, plays included.
    uint64_t m_listChanges = 0;
    /// A read of the tracks while it runs on its worker.
    std::shared_ptr<PendingLoad> m_pendingLoad;
    /// The changes made to the list since that read began, to be made again to it.
    std::vector<std::function<void()>> m_changesDuringRead;
    /// A list has been put in place: the first read is the only one readers wait for.
    bool m_tracksInPlace = false;
    /// What is due once the read under way is in place, whichever read that turns out to be.
    std::vector<std::function<void()>> m_onArrival;
    /// Last, so that its analysis queues go before the lists they write to.
    std::unique_ptr<LibraryImporter> m_importer;
};

} // namespace quorvane
