#include "library/LibraryStore.h"

#include "core/Database.h"
#include "core/DatabaseReader.h"
#include "library/BackgroundWork.h"
#include "library/TrackRows.h"

#include <QCoreApplication>
#include <QPointer>

#include <condition_variable>
#include <mutex>

namespace quorvane {

/// A read of the tracks made on a worker: its answer, once there.
struct LibraryStore::PendingLoad {
    std::mutex mutex;
    std::condition_variable answered;
    bool done = false;
    /// No list was in place when it began: readers wait for it.
    bool first = false;
    /// None when the worker could not read the table.
    std::optional<ArrangedTracks> arranged;
};

void LibraryStore::readTracksNow()
{
    // A read still under way on a worker is older than this one: its answer is dropped, and
    // this one holds every change made since.
    m_pendingLoad.reset();
    m_changesDuringRead.clear();
    // Read in row order and sorted here: SQLite's sorter, carrying every column of 100,000 rows,
    // takes several times longer than sorting positions by title.
    putInPlace(arrangeTracks(
                   m_db.query(QStringLiteral("SELECT ") + kTrackColumns + " FROM tracks", {}, trackFromRow)),
               Arrival::read);
}

void LibraryStore::reloadTracks()
{
    // Read here instead: a damaged file where its failures are told, in one sentence; inside a
    // transaction, whose rows only this connection sees yet.
    if (!m_db.isOpen() || m_db.isDamaged() || m_db.inTransaction()) {
        readTracksNow();
        return;
    }
    // A newer read replaces one still under way, whose answer is then dropped. It begins after
    // every change made so far was written, so only those made from now on are kept for it.
    auto load = std::make_shared<PendingLoad>();
    load->first = !m_tracksInPlace;
    m_pendingLoad = load;
    m_changesDuringRead.clear();
    const QPointer<LibraryStore> self(this);
    auto read = [self, load, path = m_db.path()] {
        std::optional<ArrangedTracks> arranged;
        {
            DatabaseReader reader(path);
            if (std::optional<std::vector<Track>> rows = reader.query<Track>(
                    QStringLiteral("SELECT ") + kTrackColumns + " FROM tracks", trackFromRow)) {
                arranged = arrangeTracks(std::move(*rows));
                // Copying 100,000 tracks takes the main thread longer than a tick: the list's
                // views get theirs made here, with room for the imports to come.
                arranged->copyForViews.reserve(listCapacity(arranged->tracks.size()));
                arranged->copyForViews.assign(arranged->tracks.begin(), arranged->tracks.end());
            }
        }
        {
            const std::lock_guard lock(load->mutex);
            load->arranged = std::move(arranged);
            load->done = true;
        }
        load->answered.notify_all();
        if (QCoreApplication* app = QCoreApplication::instance())
            QMetaObject::invokeMethod(
                app,
                [self, load] {
                    if (self && self->m_pendingLoad == load)
                        self->takeLoadedTracks();
                },
                Qt::QueuedConnection);
    };
    // Readers wait only for the first read, which is then made at their own priority: at a
    // lowered one, every busy core would come before it and before them.
    if (load->first)
        BackgroundWork::runUrgent(std::move(read));
    else
        BackgroundWork::run(std::move(read));
}

void LibraryStore::awaitTracks() const
{
    // Putting the tracks in place changes what readers see, as a read made at once would have
    // done before they asked: it is the read finishing, not a change made by a reader. A reload
    // is not waited for: at a lowered priority on a busy machine it may take seconds, and the
    // list in place answers meanwhile.
    if (m_pendingLoad && m_pendingLoad->first)
        const_cast<LibraryStore*>(this)->takeLoadedTracks();
}

void LibraryStore::replayOnRead(std::function<void()> change)
{
    if (m_pendingLoad)
        m_changesDuringRead.push_back(std::move(change));
}

void LibraryStore::takeLoadedTracks()
{
    const std::shared_ptr<PendingLoad> load = std::move(m_pendingLoad);
    std::optional<ArrangedTracks> arranged;
    {
        std::unique_lock lock(load->mutex);
        load->answered.wait(lock, [&] { return load->done; });
        arranged = std::move(load->arranged);
    }
    if (arranged)
        putInPlace(std::move(*arranged), Arrival::read);
    else
        readTracksNow(); // the main thread's connection tells what went wrong
}

void LibraryStore::putInPlace(ArrangedTracks arranged, Arrival arrival)
{
    std::swap(m_tracks, arranged.tracks);
    std::swap(m_indexByID, arranged.indexByID);
    m_pools.setLatestPlays(std::move(arranged.artistLastPlayed), std::move(arranged.albumLastPlayed));
    m_tracksInOrder = true;
    m_tracksInPlace = true;
    m_tracksAsRead = std::move(arranged.copyForViews);
    if (arrival == Arrival::read && !m_changesDuringRead.empty()) {
        // The worker's read may have begun before these were written; each leaves a list that
        // holds it already as it is. The views' copy has none of them: they copy the list.
        for (const std::function<void()>& change : std::exchange(m_changesDuringRead, {}))
            change();
        arranged.copyForViews = std::exchange(m_tracksAsRead, {});
    }
    // Freeing 100,000 tracks' texts takes longer than a tick: a worker does it.
    BackgroundWork::run([old = std::move(arranged)] {});
    tracksAltered();
    if (arrival == Arrival::read)
        Q_EMIT tracksReplaced();
    // The copy is for the views that take it while the read is announced; a worker frees the rest.
    BackgroundWork::run([copy = std::exchange(m_tracksAsRead, {})] {});
    Q_EMIT tracksChanged();
    if (arrival == Arrival::read)
        for (const std::function<void()>& due : std::exchange(m_onArrival, {}))
            due();
    // Tracks inserted during the read joined it at its end; an import in progress puts them in
    // their places when it closes, otherwise that is done now.
    if (!m_tracksInOrder && !m_importer->importing())
        placeAddedTracks([] {});
}

void LibraryStore::placeAddedTracks(std::function<void()> placed)
{
    // The same order, index and latest plays as reloadTracks() gives, over the rows already here:
    // the import kept every track it added or refiled up to date in the list as it wrote it. At
    // 100,000 tracks the sort and the index take a tenth of a second, so they are worked out on a
    // worker from a copy of the titles and put in place in one step when it answers. Should the
    // list change meanwhile, the answer is dropped and the step done here at once.
    struct Placing {
        std::vector<uint32_t> order;
        QHash<int64_t, size_t> indexByID;
        std::vector<Track> room;
    };
    std::vector<TitleKey> keys;
    keys.reserve(m_tracks.size());
    for (const Track& t : m_tracks)
        keys.push_back({t.id, t.title});
    const uint64_t changes = m_listChanges;
    const QPointer<LibraryStore> self(this);
    BackgroundWork::run([self, keys = std::move(keys), changes, placed = std::move(placed)]() mutable {
        auto placing = std::make_shared<Placing>();
        placing->order = titleOrder(keys);
        // The list the tracks are moved into is made here, with room for the next import: the
        // first touch of a fresh list's 20 MB took the main thread's step 20 ms at 110,000 tracks.
        placing->room.resize(listCapacity(keys.size()));
        placing->indexByID.reserve(qsizetype(keys.size()));
        for (size_t i = 0; i < placing->order.size(); ++i)
            placing->indexByID.insert(keys[placing->order[i]].id, i);
        keys = {};
        if (QCoreApplication* app = QCoreApplication::instance())
            QMetaObject::invokeMethod(
                app,
                [self, placing, changes, placed = std::move(placed)] {
                    if (!self)
                        return;
                    if (self->m_listChanges == changes)
                        self->applyPlacing(placing->order, std::move(placing->indexByID),
                                           std::move(placing->room));
                    else
                        self->placeAddedTracksNow();
                    placed();
                },
                Qt::QueuedConnection);
    });
}

void LibraryStore::applyPlacing(const std::vector<uint32_t>& order, QHash<int64_t, size_t> indexByID,
                                std::vector<Track> sorted)
{
    for (size_t k = 0; k < order.size(); ++k) {
        // The tracks are read in a scattered order: fetching ahead hides most of the misses.
        if (k + 8 < order.size())
            __builtin_prefetch(&m_tracks[order[k + 8]]);
        sorted[k] = std::move(m_tracks[order[k]]);
    }
    sorted.resize(order.size());
    std::swap(m_tracks, sorted);
    std::swap(m_indexByID, indexByID);
    // What is left of the old list holds no text any more; a worker frees it.
    BackgroundWork::run([old = std::move(sorted), oldIndex = std::move(indexByID)] {});
    tracksAltered();
    // Adding and refiling tracks leaves each artist's and album's latest play as it was.
    m_pools.refreshLatestPlays(m_tracks);
    m_tracksInOrder = true;
    Q_EMIT tracksChanged();
}

void LibraryStore::placeAddedTracksNow()
{
    putInPlace(arrangeTracks(std::move(m_tracks)), Arrival::rearranged);
}

void LibraryStore::indexTracks()
{
    m_indexByID.clear();
    m_indexByID.reserve(qsizetype(m_tracks.size()));
    for (size_t i = 0; i < m_tracks.size(); ++i)
        m_indexByID.insert(m_tracks[i].id, i);
}

} // namespace quorvane
