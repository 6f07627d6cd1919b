#pragma once

#include "core/Models.h"

#include <QHash>
#include <QString>

#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

namespace quorvane {

class LibraryStore;

/// The scheduler's views of the library's tracks, asked for many times per planned hour: the
/// pool of a type below a category, the same pool in rotation order, and each artist's and
/// album's latest play. Pools are memoised as pointers to the library's own tracks, so play
/// times stay current without a rebuild; revision() tells a caller when a memo of its own must
/// be made again. Owned by its library, which keeps it in step with every change. Main thread
/// only.
class TrackPools {
public:
    explicit TrackPools(const LibraryStore& library) : m_library(library) {}
    TrackPools(const TrackPools&) = delete;
    TrackPools& operator=(const TrackPools&) = delete;

    /// The scheduler's candidates: tracks of at least 1 s, of the type (any when none), in the
    /// category or below it (the whole library when none), in list order.
    std::vector<Track> pool(std::optional<TrackType> type, std::optional<int64_t> category) const;
    /// The same pool without copies, for the planner's many requests per refill: the memo
    /// itself, valid (list and tracks) until the tracks or categories next change.
    const std::vector<const Track*>& poolView(std::optional<TrackType> type,
                                              std::optional<int64_t> category) const;
    /// The same pool in rotation order: the track that has waited longest first (never played
    /// before any played one), ties going to the smallest id. Valid until the tracks or
    /// categories next change or a play is recorded.
    const std::vector<const Track*>& rotationView(std::optional<TrackType> type,
                                                  std::optional<int64_t> category) const;
    /// Latest play per artist and per album; keys are trimmed and lower-cased.
    const QHash<QString, Date>& artistLastPlayed() const;
    const QHash<QString, Date>& albumLastPlayed() const;
    /// Moves on with every change of the tracks but a play: memos kept by a track's place in
    /// the library's list hold while it stands still.
    uint64_t revision() const { return m_revision; }

private:
    friend class LibraryStore;

    struct PoolKey {
        std::optional<TrackType> type;
        std::optional<int64_t> category;
        bool operator==(const PoolKey&) const = default;
    };
    struct PoolKeyHash {
        size_t operator()(const PoolKey& k) const;
    };

    /// Tracks joined or left, the list was refilled, or a track's fields other than its play
    /// time changed: the pools are dropped and the revision moves on.
    void tracksAltered();
    /// The category tree changed: the pools are dropped.
    void categoriesChanged();
    /// `track` goes on air at `at`; called before its last play is set.
    void notePlay(const Track& track, Date at);
    /// The latest plays as a full read of the tracks gives them.
    void setLatestPlays(QHash<QString, Date> artists, QHash<QString, Date> albums);
    /// Tracks left: the latest plays still count them until refreshLatestPlays().
    void tracksLeft() { m_latestPlaysMatchTracks = false; }
    /// Works the latest plays out again from `tracks` where they may differ from them.
    void refreshLatestPlays(const std::vector<Track>& tracks);

    const LibraryStore& m_library;
    /// Pointers into the library's list: cleared wherever a track can join or leave a pool and
    /// wherever the list grows, shrinks or is refilled (a play changes neither).
    mutable std::unordered_map<PoolKey, std::vector<const Track*>, PoolKeyHash> m_poolCache;
    /// The pools sorted by play time: dropped with the pools and with every play.
    mutable std::unordered_map<PoolKey, std::vector<const Track*>, PoolKeyHash> m_rotationCache;
    uint64_t m_revision = 0;
    /// The latest plays per artist and album are what the list gives: true after a full read,
    /// false once tracks left or a play came with the clock set back.
    bool m_latestPlaysMatchTracks = true;
    QHash<QString, Date> m_artistLastPlayed;
    QHash<QString, Date> m_albumLastPlayed;
};

} // namespace quorvane
