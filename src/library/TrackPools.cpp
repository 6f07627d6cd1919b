/*
 * Answers questions about the library's tracks from memos filled on first request. poolView()
 * filters the list, rotationView() sorts a copy of that result, and pool() copies the tracks
 * themselves. The lookups call m_library.tracks() before touching a memo, since a read put in
 * place replaces the list the memos point into. Changes drop the memos they make stale, while the
 * latest plays are kept up play by play and worked out again only when marked as differing.
 */
#include "library/TrackPools.h"

#include "library/LibraryStore.h"
#include "library/TrackRows.h"
#include "library/TrackSelector.h"

#include <algorithm>

namespace quorvane {

size_t TrackPools::PoolKeyHash::operator()(const PoolKey& k) const
{
    // No type counts as 0 and a type as its value plus one, so the two never mix. Keys that still
    // collide are told apart by PoolKey's comparison.
    const size_t type = k.type ? size_t(*k.type) + 1 : 0;
    const size_t category = k.category ? std::hash<int64_t>()(*k.category) : size_t(-1);
    return category * 31 + type;
}

std::vector<Track> TrackPools::pool(std::optional<TrackType> type, std::optional<int64_t> category) const
{
    const std::vector<const Track*>& view = poolView(type, category);
    std::vector<Track> result;
    result.reserve(view.size());
    for (const Track* t : view)
        result.push_back(*t);
    return result;
}

const std::vector<const Track*>& TrackPools::poolView(std::optional<TrackType> type,
                                                      std::optional<int64_t> category) const
{
    // Asked of the library first: its first read must be in place before a pool is made.
    const std::vector<Track>& tracks = m_library.tracks();
    const PoolKey key{type, category};
    auto cached = m_poolCache.find(key);
    if (cached == m_poolCache.end()) {
        std::vector<const Track*> members;
        const QSet<int64_t> within = category ? m_library.descendantIDs(*category) : QSet<int64_t>();
        for (const Track& t : tracks) {
            if (t.duration < 1.0 || (type && t.type != *type))
                continue;
            // A track without a category appears only in pools asked for without one.
            if (category && !(t.categoryID && within.contains(*t.categoryID)))
                continue;
            members.push_back(&t);
        }
        cached = m_poolCache.emplace(key, std::move(members)).first;
    }
    // An unordered_map leaves its elements where they are as others are added, so references
    // handed out earlier outlast new pools, until the cache is cleared.
    return cached->second;
}

const std::vector<const Track*>& TrackPools::rotationView(std::optional<TrackType> type,
                                                          std::optional<int64_t> category) const
{
    m_library.tracks();
    const PoolKey key{type, category};
    auto cached = m_rotationCache.find(key);
    if (cached == m_rotationCache.end()) {
        // Copied, because sorting the memo itself would break the list order poolView() promises.
        std::vector<const Track*> order = poolView(type, category);
        std::sort(order.begin(), order.end(),
                  [](const Track* a, const Track* b) { return TrackSelector::waitedLonger(*a, *b); });
        cached = m_rotationCache.emplace(key, std::move(order)).first;
    }
    return cached->second;
}

const QHash<QString, Date>& TrackPools::artistLastPlayed() const
{
    m_library.tracks(); // the first read in place
    return m_artistLastPlayed;
}

const QHash<QString, Date>& TrackPools::albumLastPlayed() const
{
    m_library.tracks();
    return m_albumLastPlayed;
}

void TrackPools::tracksAltered()
{
    m_poolCache.clear();
    m_rotationCache.clear();
    ++m_revision;
}

void TrackPools::categoriesChanged()
{
    // The rotations are sorted pools: they go with them.
    m_poolCache.clear();
    // The revision stays: no track changed its place in the list.
    m_rotationCache.clear();
}

void TrackPools::notePlay(const Track& track, Date at)
{
    // The unsorted pools stay, as they hold pointers and their filter ignores play times.
    m_rotationCache.clear();
    // A play keeps the latest plays equal to what the list gives unless the clock went back.
    if (at <= 0 || at < track.lastPlayed)
        m_latestPlaysMatchTracks = false;
    // With a last play of 200 and a play at 150, the maps keep 200 though the track will say 150;
    // the flag cleared above makes refreshLatestPlays() settle it.
    noteLatest(m_artistLastPlayed, track.artist, at);
    noteLatest(m_albumLastPlayed, track.album, at);
}

void TrackPools::setLatestPlays(QHash<QString, Date> artists, QHash<QString, Date> albums)
{
    m_artistLastPlayed = std::move(artists);
    m_albumLastPlayed = std::move(albums);
    m_latestPlaysMatchTracks = true;
}

void TrackPools::refreshLatestPlays(const std::vector<Track>& tracks)
{
    if (!m_latestPlaysMatchTracks)
        latestPlays(tracks, m_artistLastPlayed, m_albumLastPlayed);
    m_latestPlaysMatchTracks = true;
}

} // namespace quorvane
