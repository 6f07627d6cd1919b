#pragma once

#include "core/Database.h"
#include "core/Models.h"

#include <QHash>
#include <QString>

#include <algorithm>
#include <cstring>
#include <numeric>
#include <vector>

namespace quorvane {

// How the library reads the tracks table and puts its rows in the list's order: pure
// functions of the rows, so the same code serves a reload on the main thread and a first
// read on a worker. Any thread.

inline constexpr const char* kTrackColumns =
    "id, path, title, artist, album, duration, cue_in, cue_out, category_id, last_played, type";

/// One row of `SELECT kTrackColumns FROM tracks`.
Track trackFromRow(const DBRow& r);

/// A title's UTF-16 unit as the list sorts it: ASCII letters folded to lower case, and the
/// units moved so that comparing them compares code points (U+E000-U+FFFF before the
/// surrogates of the code points beyond U+FFFF).
inline char16_t titleSortUnit(char16_t u)
{
    if (u >= 'A' && u <= 'Z')
        return char16_t(u + ('a' - 'A'));
    if (u >= 0xE000)
        return char16_t(u - 0x800);
    if (u >= 0xD800)
        return char16_t(u + 0x2000);
    return u;
}

/// Whether `a` comes before `b` in the list's order, the one titleOrder() gives. Any thread.
bool titleBefore(const Track& a, const Track& b);

/// The positions of `rows` in the order of SQLite's NOCASE collation of their titles (code
/// points, ASCII letters folded to lower case), ties by id (the order rows are read in). The titles are first
/// copied into one buffer as big-endian units remapped to code point order, so that the sort compares bytes
/// in a few megabytes instead of chasing 100,000 strings around the heap.
template <typename Row> std::vector<uint32_t> titleOrder(const std::vector<Row>& rows)
{
    std::vector<unsigned char> keys;
    std::vector<uint32_t> start(rows.size() + 1, 0);
    for (size_t i = 0; i < rows.size(); ++i) {
        for (const QChar c : rows[i].title) {
            const char16_t u = titleSortUnit(c.unicode());
            keys.push_back(static_cast<unsigned char>(u >> 8));
            keys.push_back(static_cast<unsigned char>(u & 0xff));
        }
        start[i + 1] = uint32_t(keys.size());
    }
    std::vector<uint32_t> order(rows.size());
    std::iota(order.begin(), order.end(), 0);
    const unsigned char* base = keys.data();
    std::stable_sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
        const uint32_t la = start[a + 1] - start[a];
        const uint32_t lb = start[b + 1] - start[b];
        const int c = std::memcmp(base + start[a], base + start[b], std::min(la, lb));
        if (c != 0)
            return c < 0;
        return la != lb ? la < lb : rows[a].id < rows[b].id;
    });
    return order;
}

/// Keeps `at` for the text's key (trimmed and lower-cased) in `map` when it is later than what
/// the map holds.
void noteLatest(QHash<QString, Date>& map, const QString& text, Date at);

/// Each artist's and album's latest play among `rows` (anything with an artist, an album and a
/// last play), keyed as noteLatest() keys them.
template <typename Row>
void latestPlays(const std::vector<Row>& rows, QHash<QString, Date>& artistLastPlayed,
                 QHash<QString, Date>& albumLastPlayed)
{
    // Grouped by the texts as stored first: a library holds far fewer artists and albums than
    // tracks, so each text is trimmed and lower-cased once instead of once per track.
    QHash<QString, Date> artists;
    QHash<QString, Date> albums;
    const auto latest = [](QHash<QString, Date>& map, const QString& text, Date at) {
        if (text.isEmpty())
            return;
        Date& known = map[text];
        known = std::max(known, at);
    };
    for (const Row& t : rows)
        if (t.lastPlayed > 0) {
            latest(artists, t.artist, t.lastPlayed);
            latest(albums, t.album, t.lastPlayed);
        }
    artistLastPlayed.clear();
    albumLastPlayed.clear();
    for (auto it = artists.cbegin(); it != artists.cend(); ++it)
        noteLatest(artistLastPlayed, it.key(), it.value());
    for (auto it = albums.cbegin(); it != albums.cend(); ++it)
        noteLatest(albumLastPlayed, it.key(), it.value());
}

/// What an import's closing step needs of a track to sort it, copied for a worker.
struct TitleKey {
    int64_t id;
    QString title;
};

/// The whole list as the store holds it: the tracks in title order, the position of each id,
/// and each artist's and album's latest play.
struct ArrangedTracks {
    std::vector<Track> tracks;
    QHash<int64_t, size_t> indexByID;
    QHash<QString, Date> artistLastPlayed;
    QHash<QString, Date> albumLastPlayed;
};

/// Room for a list of `tracks`, with more for those an import adds: growing a list of 100,000
/// tracks moves every one of them, some 20 ms on the main thread in the middle of an import.
inline size_t listCapacity(size_t tracks)
{
    return tracks + tracks / 4 + 1024;
}

/// The rows of the table, read in any order, arranged as the store holds them (in a list with
/// room to grow).
ArrangedTracks arrangeTracks(std::vector<Track> rows);

} // namespace quorvane
