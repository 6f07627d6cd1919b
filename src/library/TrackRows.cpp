/*
 * Turns table rows into tracks and arranges them as the store needs them: sorted by title, indexed
 * by id, with the latest plays gathered. arrangeTracks() takes its rows by value and shares no
 * state, so it can run on a worker. titleBefore() compares two tracks by the same rule without
 * building titleOrder()'s key buffer.
 */
#include "library/TrackRows.h"

namespace quorvane {

Track trackFromRow(const DBRow& r)
{
    Track t;
    // The numbers are positions in kTrackColumns, so the two must change together.
    t.id = r.int64(0);
    t.path = r.text(1);
    t.title = r.text(2);
    t.artist = r.text(3);
    t.album = r.text(4);
    t.duration = r.real(5);
    t.cueIn = r.real(6);
    t.cueOut = r.real(7);
    t.categoryID = r.optionalInt64(8);
    t.lastPlayed = r.real(9);
    t.type = fromRawValue<TrackType>(r.text(10)).value_or(TrackType::music);
    return t;
}

void noteLatest(QHash<QString, Date>& map, const QString& text, Date at)
{
    if (text.isEmpty())
        return;
    // Artists and albums are matched trimmed and lower-cased.
    const QString key = text.trimmed().toLower();
    auto it = map.find(key);
    if (it == map.end())
        map.insert(key, at);
    else if (at > *it)
        *it = at;
}

bool titleBefore(const Track& a, const Track& b)
{
    const qsizetype common = std::min(a.title.size(), b.title.size());
    const QChar* x = a.title.constData();
    const QChar* y = b.title.constData();
    for (qsizetype i = 0; i < common; ++i) {
        const char16_t u = titleSortUnit(x[i].unicode());
        const char16_t v = titleSortUnit(y[i].unicode());
        if (u != v)
            return u < v;
    }
    // The shorter title goes first when it begins the longer one: "Ann" before "Anna".
    if (a.title.size() != b.title.size())
        return a.title.size() < b.title.size();
    return a.id < b.id;
}

ArrangedTracks arrangeTracks(std::vector<Track> rows)
{
    ArrangedTracks arranged;
    const std::vector<uint32_t> order = titleOrder(rows);
    arranged.tracks.reserve(listCapacity(rows.size()));
    // Each position occurs once in the order, so no row is moved from twice.
    for (uint32_t i : order)
        arranged.tracks.push_back(std::move(rows[i]));
    arranged.indexByID.reserve(qsizetype(arranged.tracks.size()));
    for (size_t i = 0; i < arranged.tracks.size(); ++i)
        arranged.indexByID.insert(arranged.tracks[i].id, i);
    latestPlays(arranged.tracks, arranged.artistLastPlayed, arranged.albumLastPlayed);
    return arranged;
}

} // namespace quorvane
