/*
 * Keeps the category tree and the track list in memory in step with the database and answers
 * lookups from them. A typical track edit waits for the first read, writes the rows, changes the
 * list through a lambda, hands that same lambda to replayOnRead() for a read still under way, and
 * only then emits its signals, so listeners see the finished state. Category edits take a simpler
 * way: write, then read the whole table again, which also rebuilds the indexes and drops the memos
 * derived from it. Track positions are kept in a hash beside the list, so code that adds, removes
 * or reorders tracks must update both.
 */
#include "library/LibraryStore.h"

#include "core/Clock.h"
#include "core/Database.h"
#include "library/DeferredSyncTransaction.h"
#include "library/TrackRows.h"

#include <QCollator>

#include <algorithm>

namespace quorvane {

namespace {

// An absent id is bound as SQL NULL, which marks a top-level category in parent_id and an
// uncategorised track in category_id.
DBValue optionalID(std::optional<int64_t> id)
{
    return id ? DBValue(*id) : DBValue(nullptr);
}

/// Equal names, where canonically equivalent Unicode forms count as equal.
bool sameName(const QString& a, const QString& b)
{
    // An "é" stored as one code point equals an "e" followed by a combining accent. Case still
    // counts: "Rock" and "rock" differ. The plain comparison comes first and spares identical
    // names the normalisation.
    return a == b || a.normalized(QString::NormalizationForm_C) == b.normalized(QString::NormalizationForm_C);
}

// The text must be lower case, because suggestedType() looks for it in a lower-cased name.
struct Keyword {
    const char* text;
    TrackType type;
};

// Tested in this order; the first one contained in a category's name decides.
const Keyword kTypeKeywords[] = {
    {"program", TrackType::sermon}, {"show", TrackType::sermon},   {"talk", TrackType::sermon},
    {"podcast", TrackType::sermon}, {"theme", TrackType::theme},   {"intro", TrackType::theme},
    {"bed", TrackType::wrapper},    {"jingle", TrackType::jingle}, {"station id", TrackType::jingle},
    {"sweeper", TrackType::jingle}, {"legal", TrackType::jingle},  {"music", TrackType::music},
};

const char* const kSeedCategories[] = {"Music", "Jingles", "Station IDs", "Voice Tracks", "Commercials"};

} // namespace

// The importer is the last member declared, so the other members exist when it receives this
// object, but they are still empty and the tables may not be seeded yet. Seeding comes before the
// first category read so that a new database shows its seeds at once.
LibraryStore::LibraryStore(Database& db, TrackLoading loading, QObject* parent)
    : QObject(parent), m_db(db), m_importer(std::make_unique<LibraryImporter>(*this, db))
{
    seedIfNeeded();
    reloadCategories();
    if (loading == TrackLoading::inBackground)
        reloadTracks();
    else
        readTracksNow();
}

LibraryStore::~LibraryStore() = default;

void LibraryStore::seedIfNeeded()
{
    // One transaction, so a crash leaves either no seed or all of it with its mark. A
    // database seeded in part without the mark (as an older build could leave one) is
    // completed: a top-level category of a seed's name counts as that seed.
    m_db.transaction([this] {
        // Only the presence of the mark counts, not its value, so the row function returns a
        // dummy.
        const auto seeded =
            m_db.query("SELECT value FROM meta WHERE key='seeded'", {}, [](const DBRow&) { return 1; });
        if (!seeded.empty())
            return true;
        // The test needs IS NULL, since an equals comparison with NULL matches no row in SQL and
        // each seed would be inserted again. A seed's name used deeper in the tree does not count
        // as that seed.
        for (const char* name : kSeedCategories)
            if (!m_db.exec("INSERT INTO categories(name, parent_id) SELECT ?1, NULL WHERE NOT EXISTS "
                           "(SELECT 1 FROM categories WHERE name = ?1 AND parent_id IS NULL)",
                           {QString(name)}))
                return false;
        return m_db.exec("INSERT INTO meta(key, value) VALUES('seeded', '1')");
    });
}

// The list is replaced first, then the tree and indexes derived from it, and the signal comes
// last, so a listener that asks for paths or descendants gets answers from the new table.
void LibraryStore::reloadCategories()
{
    m_categories = m_db.query("SELECT id, name, parent_id FROM categories ORDER BY name COLLATE NOCASE", {},
                              [](const DBRow& r) {
                                  return LibraryCategory{r.int64(0), r.text(1), r.optionalInt64(2)};
                              });
    m_tree = buildTree(std::nullopt);
    rebuildCategoryIndex();
    Q_EMIT categoriesChanged();
}

// Top-level categories get no entry in the children index. Both memos are emptied here because a
// single rename or move can alter the path or the descendants of many other categories.
void LibraryStore::rebuildCategoryIndex()
{
    m_categoryByID.clear();
    m_childrenByParent.clear();
    for (const LibraryCategory& c : m_categories) {
        m_categoryByID.insert(c.id, c);
        if (c.parentID)
            m_childrenByParent[*c.parentID].push_back(c.id);
    }
    m_descendantCache.clear();
    m_pathCache.clear();
    m_pools.categoriesChanged();
}

// Every call scans the whole list for the children of one parent, so siblings keep the name order
// of m_categories.
std::vector<CategoryNode> LibraryStore::buildTree(std::optional<int64_t> parent) const
{
    // Only categories reachable from the top are visited, so a corrupt parent chain (a row
    // that is its own ancestor) can never be entered here.
    std::vector<CategoryNode> nodes;
    for (const LibraryCategory& c : m_categories) {
        if (c.parentID != parent)
            continue;
        CategoryNode node{c.id, c.name, std::nullopt};
        std::vector<CategoryNode> children = buildTree(c.id);
        // A leaf keeps an absent child list rather than an empty one.
        if (!children.empty())
            node.children = std::move(children);
        nodes.push_back(std::move(node));
    }
    return nodes;
}

// Plays do not come through here: markPlayed() moves the counter on itself and passes the play to
// the pools instead of dropping them.
void LibraryStore::tracksAltered()
{
    ++m_listChanges;
    m_pools.tracksAltered();
}

std::vector<const LibraryCategory*> LibraryStore::ancestry(int64_t category) const
{
    // The category, its parent, and so on up. A parent chain that comes back on itself (a
    // corrupt table) ends at the first repeat instead of looping for ever.
    std::vector<const LibraryCategory*> chain;
    QSet<int64_t> seen;
    std::optional<int64_t> id = category;
    while (id && !seen.contains(*id)) {
        const auto it = m_categoryByID.constFind(*id);
        // An unknown starting id gives an empty chain, and a parent id without a row ends the
        // chain at the last category found.
        if (it == m_categoryByID.constEnd())
            break;
        seen.insert(*id);
        // The pointers lead into m_categoryByID and hold only until the index is next rebuilt.
        chain.push_back(&*it);
        id = it->parentID;
    }
    return chain;
}

bool LibraryStore::listsBefore(const Track& a, const Track& b)
{
    return titleBefore(a, b);
}

// The result is a copy in list order. Tracks without a category appear only when no category is
// asked for.
std::vector<Track> LibraryStore::tracks(std::optional<int64_t> category) const
{
    awaitTracks();
    if (!category)
        return m_tracks;
    const QSet<int64_t> ids = descendantIDs(*category);
    std::vector<Track> result;
    for (const Track& t : m_tracks)
        if (t.categoryID && ids.contains(*t.categoryID))
            result.push_back(t);
    return result;
}

// Walks down with an explicit stack. The result set doubles as the visited set, so a category that
// is its own descendant is entered once. If 1 holds 2 and 3, and 3 holds 4, asking for 1 gives 1,
// 2, 3 and 4.
QSet<int64_t> LibraryStore::descendantIDs(int64_t category) const
{
    const auto cached = m_descendantCache.constFind(category);
    if (cached != m_descendantCache.constEnd())
        return *cached;
    QSet<int64_t> result{category};
    std::vector<int64_t> stack{category};
    while (!stack.empty()) {
        const int64_t id = stack.back();
        stack.pop_back();
        const auto children = m_childrenByParent.constFind(id);
        if (children == m_childrenByParent.constEnd())
            continue;
        for (int64_t child : *children)
            if (!result.contains(child)) {
                result.insert(child);
                stack.push_back(child);
            }
    }
    m_descendantCache.insert(category, result);
    return result;
}

QString LibraryStore::path(std::optional<int64_t> category) const
{
    if (!category)
        return QStringLiteral("Any category");
    const auto cached = m_pathCache.constFind(*category);
    if (cached != m_pathCache.constEnd())
        return *cached;
    QStringList names;
    // The chain runs from the category upwards, so each name goes in front: Rock below Music
    // arrives as Rock, Music and becomes "Music › Rock".
    for (const LibraryCategory* c : ancestry(*category))
        names.prepend(c->name);
    const QString result =
        names.isEmpty() ? QStringLiteral("Uncategorised") : names.join(QStringLiteral(" \u203A "));
    m_pathCache.insert(*category, result);
    return result;
}

std::vector<CategoryChoice> LibraryStore::categoryPaths() const
{
    std::vector<CategoryChoice> choices;
    choices.reserve(m_categories.size());
    for (const LibraryCategory& c : m_categories)
        choices.push_back({c.id, path(c.id)});
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // Paths the collator finds equal stay in the order of m_categories.
    std::stable_sort(choices.begin(), choices.end(),
                     [&collator](const CategoryChoice& a, const CategoryChoice& b) {
                         return collator.compare(a.path, b.path) < 0;
                     });
    return choices;
}

std::vector<LibraryCategory> LibraryStore::topLevelCategories() const
{
    std::vector<LibraryCategory> result;
    for (const LibraryCategory& c : m_categories)
        if (!c.parentID)
            result.push_back(c);
    return result;
}

std::optional<Track> LibraryStore::track(int64_t id) const
{
    awaitTracks();
    const auto it = m_indexByID.constFind(id);
    if (it == m_indexByID.constEnd())
        return std::nullopt;
    return m_tracks[*it];
}

// The pointer leads into the vector itself, so even an insert can invalidate it by moving the
// storage. track() returns a copy for callers that must keep it.
const Track* LibraryStore::find(int64_t id) const
{
    awaitTracks();
    const auto it = m_indexByID.constFind(id);
    return it == m_indexByID.constEnd() ? nullptr : &m_tracks[*it];
}

// The nearest name with a match wins over its ancestors; within one name the table's order
// decides. "Music Show" gives sermon, because "show" is tested before "music", and "Rock" below
// "Jingles" gives jingle. Matching is by substring, so "Bedtime" gives wrapper.
std::optional<TrackType> LibraryStore::suggestedType(std::optional<int64_t> category) const
{
    if (!category)
        return std::nullopt;
    for (const LibraryCategory* c : ancestry(*category)) {
        const QString name = c->name.toLower();
        for (const Keyword& k : kTypeKeywords)
            if (name.contains(QLatin1String(k.text)))
                return k.type;
    }
    return std::nullopt;
}

// Each name found or created becomes the parent of the next. With Rock existing as 8 below 5, the
// names Rock, Live below 5 find 8, insert Live with parent 8 and return the new id.
std::optional<int64_t> LibraryStore::ensurePath(const QStringList& names, std::optional<int64_t> parent)
{
    std::optional<int64_t> current = parent;
    bool inserted = false;
    bool failed = false;
    for (const QString& name : names) {
        const auto found =
            std::find_if(m_categories.begin(), m_categories.end(), [&](const LibraryCategory& c) {
                // While current is empty this matches top-level categories, as two empty optionals
                // compare equal.
                return c.parentID == current && sameName(c.name, name);
            });
        if (found != m_categories.end()) {
            current = found->id;
            continue;
        }
        // A failed insert must not hand out the connection's previous row id: the rest of the
        // chain would be built under some unrelated category.
        if (!m_db.exec("INSERT INTO categories(name, parent_id) VALUES(?, ?)", {name, optionalID(current)})) {
            failed = true;
            break;
        }
        const int64_t id = m_db.lastInsertRowId();
        // The list alone is extended here, which is enough for the search on the next name. The
        // tree, indexes and memos learn of the new category from the single reload after the loop.
        m_categories.push_back({id, name, current});
        current = id;
        inserted = true;
    }
    // This runs after a failure too, since levels created before the failing one are already in
    // the list and must reach the indexes.
    if (inserted)
        reloadCategories();
    if (failed)
        return std::nullopt;
    return current;
}

// Unlike ensurePath(), this does not look for an existing category of the same name before
// inserting.
std::optional<int64_t> LibraryStore::addCategory(const QString& name, std::optional<int64_t> parent)
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    if (!m_db.exec("INSERT INTO categories(name, parent_id) VALUES(?, ?)", {trimmed, optionalID(parent)}))
        return std::nullopt;
    const int64_t id = m_db.lastInsertRowId();
    reloadCategories();
    return id;
}

void LibraryStore::renameCategory(int64_t category, const QString& name)
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        return;
    m_db.exec("UPDATE categories SET name=? WHERE id=?", {trimmed, category});
    // A full reload is needed because the name affects the sort order and the memoised paths of
    // all descendants.
    reloadCategories();
}

void LibraryStore::moveTracks(const QSet<int64_t>& ids, std::optional<int64_t> category)
{
    awaitTracks();
    m_db.transaction([&] {
        for (int64_t id : ids)
            m_db.exec("UPDATE tracks SET category_id=? WHERE id=?", {optionalID(category), id});
        return true;
    });
    // The ids are captured by value because replayOnRead() may keep the lambda beyond this call.
    // Setting the same category twice changes nothing, so it can be repeated on a read that
    // already holds the move.
    const auto recategorise = [this, ids, category] {
        for (Track& t : m_tracks)
            if (ids.contains(t.id))
                t.categoryID = category;
        tracksAltered();
    };
    recategorise();
    replayOnRead(recategorise);
    Q_EMIT tracksEdited(ids);
    Q_EMIT tracksChanged();
}

void LibraryStore::setType(const QSet<int64_t>& ids, TrackType type)
{
    awaitTracks();
    m_db.transaction([&] {
        for (int64_t id : ids)
            m_db.exec("UPDATE tracks SET type=? WHERE id=?", {rawValue(type), id});
        return true;
    });
    // A type change goes through tracksAltered() just as a move does, so the pools are dropped.
    const auto retype = [this, ids, type] {
        for (Track& t : m_tracks)
            if (ids.contains(t.id))
                t.type = type;
        tracksAltered();
    };
    retype();
    replayOnRead(retype);
    Q_EMIT tracksEdited(ids);
    Q_EMIT tracksChanged();
}

void LibraryStore::removeTracks(const QSet<int64_t>& ids)
{
    awaitTracks();
    if (ids.isEmpty())
        return;
    m_db.transaction([&] {
        for (int64_t id : ids)
            m_db.exec("DELETE FROM tracks WHERE id=?", {id});
        return true;
    });
    const auto drop = [this, ids] {
        // The remaining tracks keep their relative order, so m_tracksInOrder needs no change.
        m_tracks.erase(std::remove_if(m_tracks.begin(), m_tracks.end(),
                                      [&](const Track& t) { return ids.contains(t.id); }),
                       m_tracks.end());
        m_pools.tracksLeft();
        // Removal shifts every later track: when position 2 goes, the track at 3 moves to 2. The
        // whole index is therefore rebuilt.
        indexTracks();
        tracksAltered();
    };
    drop();
    replayOnRead(drop);
    Q_EMIT tracksRemoved(ids);
    Q_EMIT tracksChanged();
    Q_EMIT tracksDeleted();
}

void LibraryStore::deleteCategory(int64_t category)
{
    // The table's foreign keys take the category's family with it and leave its tracks with no
    // category: the list follows the same rule instead of reading 100,000 rows again. A failed
    // delete is logged by exec and changes nothing.
    awaitTracks();
    // The family must be collected before the reload, which drops the deleted categories from the
    // children index.
    const QSet<int64_t> family = descendantIDs(category);
    const bool deleted = m_db.exec("DELETE FROM categories WHERE id=?", {category});
    reloadCategories();
    if (deleted) {
        const auto uncategorise = [this, family] {
            for (Track& t : m_tracks)
                if (t.categoryID && family.contains(*t.categoryID))
                    t.categoryID.reset();
            tracksAltered();
        };
        // The affected ids are gathered before uncategorise() runs, since afterwards nothing tells
        // these tracks from those that had no category before.
        QSet<int64_t> edited;
        for (const Track& t : m_tracks)
            if (t.categoryID && family.contains(*t.categoryID))
                edited.insert(t.id);
        uncategorise();
        replayOnRead(uncategorise);
        Q_EMIT tracksEdited(edited);
        Q_EMIT tracksChanged();
    }
    Q_EMIT categoriesDeleted();
}

void LibraryStore::deleteEntireLibrary()
{
    if (m_db.transaction(
            [&] { return m_db.exec("DELETE FROM tracks") && m_db.exec("DELETE FROM categories"); })) {
        // Nothing is left to read: a read under way would only bring the deleted tracks back.
        m_pendingLoad.reset();
        m_changesDuringRead.clear();
        reloadCategories();
        putInPlace({}, Arrival::read);
    } else {
        // The deletion did not go through, so both lists are read again from what the tables hold.
        reloadCategories();
        reloadTracks();
    }
    Q_EMIT tracksDeleted();
    Q_EMIT categoriesDeleted();
}

void LibraryStore::markPlayed(int64_t id)
{
    awaitTracks();
    // One instant serves the row, the list and any replay, so all three agree on the play time.
    const Date t = now();
    {
        // Every start on air records its play: its commit must not hold the tick up while the
        // disk is busy.
        DeferredSyncTransaction transaction(m_db);
        transaction.begin();
        m_db.exec("UPDATE tracks SET last_played=?, play_count=play_count+1 WHERE id=?", {t, id});
    }
    const auto play = [this, id, t] {
        const auto indexed = m_indexByID.constFind(id);
        if (indexed == m_indexByID.constEnd())
            return false;
        Track& track = m_tracks[*indexed];
        // The pools are told while the track still carries its previous play time.
        m_pools.notePlay(track, t);
        track.lastPlayed = t;
        ++m_listChanges;
        return true;
    };
    // A track missing from the list still has its play written to the table, but no signal is
    // sent. The replay ignores the returned value.
    const bool listed = play();
    replayOnRead(play);
    if (listed) {
        Q_EMIT tracksEdited({id});
        Q_EMIT tracksChanged();
    }
}

// Asks the table rather than the list, so it need not wait for the first read.
bool LibraryStore::trackExists(const QString& path)
{
    return !m_db.query("SELECT 1 FROM tracks WHERE path=?", {path}, [](const DBRow&) { return 1; }).empty();
}

void LibraryStore::setCategory(const QString& path, std::optional<int64_t> category, TrackType type)
{
    awaitTracks();
    m_db.exec("UPDATE tracks SET category_id=?, type=? WHERE path=?",
              {optionalID(category), rawValue(type), path});
    // The returned id serves the direct call, which needs it for the signal; a replay discards it.
    // Tracks are indexed by id only, so the path is searched for from the start of the list.
    const auto refile = [this, path, category, type]() -> std::optional<int64_t> {
        const auto listed =
            std::find_if(m_tracks.begin(), m_tracks.end(), [&](const Track& t) { return t.path == path; });
        if (listed == m_tracks.end())
            return std::nullopt;
        listed->categoryID = category;
        listed->type = type;
        tracksAltered();
        return listed->id;
    };
    const std::optional<int64_t> refiled = refile();
    replayOnRead(refile);
    if (!refiled)
        return;
    Q_EMIT tracksEdited({*refiled});
    Q_EMIT tracksChanged();
}

std::optional<Track> LibraryStore::readTrack(const QString& path)
{
    const auto rows = m_db.query(QStringLiteral("SELECT ") + kTrackColumns + " FROM tracks WHERE path=?",
                                 {path}, trackFromRow);
    if (rows.empty())
        return std::nullopt;
    return rows.front();
}

std::optional<Track> LibraryStore::insertTrack(const QString& path, const AudioAnalyzer::Result& info,
                                               std::optional<int64_t> category, TrackType type)
{
    awaitTracks();
    const Date t = now();
    // With OR IGNORE a path already in the table makes the statement succeed without adding a row,
    // so success alone does not prove an insert.
    if (!m_db.exec("INSERT OR IGNORE INTO tracks(path, title, artist, album, duration, cue_in, cue_out, "
                   "category_id, "
                   "type, added_at)\nVALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                   {path, info.title, info.artist, info.album, info.duration, info.cueIn, info.cueOut,
                    optionalID(category), rawValue(type), t}))
        return std::nullopt;
    // When the path was already there nothing was inserted, and the connection's last row id
    // still belongs to an earlier insert: hand back the row that is really there.
    if (m_db.changes() == 0)
        return readTrack(path);
    Track track;
    track.id = m_db.lastInsertRowId();
    track.path = path;
    track.title = info.title;
    track.artist = info.artist;
    track.album = info.album;
    track.duration = info.duration;
    track.cueIn = info.cueIn;
    track.cueOut = info.cueOut;
    track.categoryID = category;
    track.type = type;
    const auto add = [this, track] {
        // A read that began after the row was written already contains it, and the replay must not
        // list it twice.
        if (m_indexByID.contains(track.id))
            return;
        m_tracks.push_back(track);
        // The new track's position is the old length: with three tracks in place it is stored at
        // 3.
        m_indexByID.insert(track.id, m_tracks.size() - 1);
        // The track is appended whatever its title, so the title order no longer holds.
        m_tracksInOrder = false;
        tracksAltered();
    };
    add();
    replayOnRead(add);
    Q_EMIT tracksAdded({track.id});
    Q_EMIT tracksChanged();
    return track;
}

// The announcement is queued before the reload starts, because reloadTracks() may read at once,
// and the callback must already be waiting when the list is put in place.
void LibraryStore::tracksNeverStored()
{
    reloadCategories();
    // The Auto DJ drops the lost tracks from its queue once the list no longer holds them.
    afterNextRead([this] { Q_EMIT tracksDeleted(); });
    reloadTracks();
}

} // namespace quorvane
