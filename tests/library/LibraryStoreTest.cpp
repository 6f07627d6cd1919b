/*
 * Exercises the library store against a real SQLite database in a temporary station, checking
 * after each step that the store's in-memory lists, its signals and the tables agree. A small
 * fixture owns station, database and store, adds categories and tracks through the store's own
 * calls, and can reopen both to show what was persisted. Several tests write SQL behind the
 * store's back, which the store learns of only by a reload, so the moment of that reload is part
 * of what they check. The last tests read tracks on a worker thread and depend on when the event
 * loop runs and in which order jobs are queued.
 */
#include "library/LibraryStore.h"

#include "core/Clock.h"
#include "core/Database.h"
#include "library/BackgroundWork.h"
#include "support/TempStation.h"
#include "support/LibraryTracks.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>
#include <QThreadPool>

#include <chrono>
#include <future>
#include <memory>

using namespace quorvane;

namespace {

/// A fresh station database with its library store.
struct Library {
    // The order of these three members matters: they are destroyed in reverse, so the store goes
    // before the database it was built on, and the database before the folder that holds its file.
    test::TempStation station;
    std::unique_ptr<Database> db = std::make_unique<Database>(station.path("radio.sqlite"));
    std::unique_ptr<LibraryStore> store = std::make_unique<LibraryStore>(*db);

    /// Closes and reopens database and store, as a restart would.
    void restart()
    {
        // The store goes first because it was built on the database that the next line replaces.
        // Resetting a store that is already gone does nothing, so a test may drop it earlier
        // itself.
        store.reset();
        // The new Database is constructed before the assignment destroys the old one, so for a
        // moment two connections to the same file are open.
        db = std::make_unique<Database>(station.path("radio.sqlite"));
        store = std::make_unique<LibraryStore>(*db);
    }

    // Dereferences the result unchecked, so it is for names the store accepts. Tests that expect a
    // refusal call addCategory themselves and look at the optional.
    int64_t category(const QString& name, std::optional<int64_t> parent = std::nullopt)
    {
        return *store->addCategory(name, parent);
    }

    // The path is derived from the name alone, so names must differ within one library:
    // insertTrack hands back the existing row for a path it knows, and the other arguments would
    // be lost.
    Track add(const QString& name, std::optional<int64_t> category, TrackType type = TrackType::music,
              double duration = 180, const QString& artist = {})
    {
        // The cue points follow from the duration: the default 180 gives a cue in of 0.5 and a
        // last value of 179.
        AudioAnalyzer::Result info{name, artist, QString(), duration, 0.5, duration - 1};
        return *store->insertTrack("/music/" + name + ".mp3", info, category, type);
    }

    int count(const QString& sql)
    {
        return int(db->query(sql, {}, [](const DBRow& r) { return r.int64(0); }).front());
    }
};

// Keeps the order of the tracks, so comparing two results checks their order as well as their
// members.
std::vector<int64_t> ids(const std::vector<Track>& tracks)
{
    std::vector<int64_t> result;
    for (const Track& t : tracks)
        result.push_back(t.id);
    return result;
}

// Keeps order and duplicates, which lets a test see the same name twice under different parents.
QStringList names(const std::vector<LibraryCategory>& categories)
{
    QStringList result;
    for (const LibraryCategory& c : categories)
        result << c.name;
    return result;
}

} // namespace

TEST(LibraryStore, SeedsTheTopCategoriesOncePerDatabase)
{
    Library lib;
    EXPECT_EQ(names(lib.store->categories()),
              (QStringList{"Commercials", "Jingles", "Music", "Station IDs", "Voice Tracks"}));
    // This mark, not the presence of categories, decides whether a start seeds: the emptied
    // library below gets no new categories, while a library with categories but no mark is
    // completed in a later test.
    EXPECT_EQ(lib.count("SELECT COUNT(*) FROM meta WHERE key='seeded' AND value='1'"), 1);

    lib.restart();
    EXPECT_EQ(lib.store->categories().size(), 5u);

    lib.add("song", std::nullopt);
    // Emptying the library must outlast a restart. If the seed ran whenever the category list was
    // empty, the five defaults would come back here.
    lib.store->deleteEntireLibrary();
    EXPECT_TRUE(lib.store->categories().empty());
    EXPECT_TRUE(lib.store->tracks().empty());
    lib.restart();
    EXPECT_TRUE(lib.store->categories().empty());
}

TEST(LibraryStore, DeletingACategoryTakesItsSubtreeAndLeavesEverythingElseUncategorised)
{
    Library lib;
    // Builds Shows > Talk > Late beside an unrelated Kept, with one track at the deepest level and
    // one outside the subtree.
    const int64_t shows = lib.category("Shows");
    const int64_t talk = lib.category("Talk", shows);
    const int64_t late = lib.category("Late", talk);
    const int64_t kept = lib.category("Kept");
    const Track song = lib.add("song", late);
    const Track other = lib.add("other", kept);
    lib.db->exec("INSERT INTO clocks(name) VALUES('Hour')");
    // The literal clock_id 1 relies on 'Hour' being the first clock in this fresh database. The
    // slot, the event and the folder refer to different levels of the subtree, so clearing only
    // references to the deleted top would leave some behind.
    lib.db->exec(
        "INSERT INTO clock_slots(clock_id, position, category_id, subcategory_id) VALUES(1, 0, ?, ?)",
        {shows, late});
    lib.db->exec("INSERT INTO timed_events(name, category_id) VALUES('News', ?)", {talk});
    lib.db->exec("INSERT INTO watched_folders(path, category_id) VALUES('/music', ?)", {late});
    int calls = 0;
    QObject::connect(lib.store.get(), &LibraryStore::categoriesDeleted, [&] { ++calls; });

    lib.store->deleteCategory(shows);
    // Three categories go, yet the signal comes once for the whole deletion.
    EXPECT_EQ(calls, 1);
    for (const auto& c : lib.store->categories())
        EXPECT_NE(c.name, "Talk") << "the subtree goes with its top";
    EXPECT_EQ(lib.count("SELECT COUNT(*) FROM categories WHERE id IN (" + QString::number(shows) + "," +
                        QString::number(talk) + "," + QString::number(late) + ")"),
              0);
    ASSERT_TRUE(lib.store->track(song.id));
    EXPECT_EQ(lib.store->track(song.id)->categoryID, std::nullopt) << "the track stays, uncategorised";
    EXPECT_EQ(lib.store->track(other.id)->categoryID, kept);
    // Counting rows whose references are NULL checks two things at once: the slot was not deleted
    // along with its categories, and both of its columns were cleared. The next two counts work
    // the same way.
    EXPECT_EQ(
        lib.count("SELECT COUNT(*) FROM clock_slots WHERE category_id IS NULL AND subcategory_id IS NULL"),
        1);
    EXPECT_EQ(lib.count("SELECT COUNT(*) FROM timed_events WHERE category_id IS NULL"), 1);
    EXPECT_EQ(lib.count("SELECT COUNT(*) FROM watched_folders WHERE category_id IS NULL"), 1);
}

TEST(LibraryStore, CompletesASeedLeftHalfDoneWithoutDuplicates)
{
    Library lib;
    // What a crash between the seed's writes left behind: some categories, no mark.
    lib.store.reset();
    // Done while the store is closed, so that the next one starts from this state and has to work
    // out for itself what the seed still lacks.
    lib.db->exec("DELETE FROM categories WHERE name NOT IN ('Music', 'Jingles')");
    lib.db->exec("DELETE FROM meta WHERE key='seeded'");
    // A category with a seed name but below Music. A seed that looked for names without regard to
    // the parent would take it for the top-level one and leave that out.
    lib.db->exec("INSERT INTO categories(name, parent_id) VALUES('Station IDs', "
                 "(SELECT id FROM categories WHERE name='Music'))");
    lib.restart();
    // Six entries: the five top categories, of which Music and Jingles were kept and three were
    // made again, plus the nested Station IDs.
    EXPECT_EQ(names(lib.store->categories()),
              (QStringList{"Commercials", "Jingles", "Music", "Station IDs", "Station IDs", "Voice Tracks"}));
    EXPECT_EQ(lib.count("SELECT COUNT(*) FROM categories WHERE name='Station IDs' AND parent_id IS NULL"), 1);
    EXPECT_EQ(lib.count("SELECT COUNT(*) FROM meta WHERE key='seeded'"), 1);
    // The completed seed has written its mark, so another start adds nothing and the count stays
    // at six.
    lib.restart();
    EXPECT_EQ(lib.store->categories().size(), 6u);
}

TEST(LibraryStore, TreePathsAndDescendants)
{
    Library lib;
    // Removes the seeded categories, so that the sizes and indexes below count only what this test
    // adds.
    lib.store->deleteEntireLibrary();
    const int64_t parent = lib.category("Parent");
    const int64_t child = lib.category("Child", parent);
    const int64_t grandchild = lib.category("Grandchild", child);
    const int64_t other = lib.category("Other");

    ASSERT_EQ(lib.store->tree().size(), 2u);
    // Index 1 because the top level is sorted by name: Other comes before Parent, although it was
    // added last.
    const CategoryNode& top = lib.store->tree()[1];
    EXPECT_EQ(top.name, "Parent");
    ASSERT_TRUE(top.children);
    ASSERT_EQ(top.children->size(), 1u);
    const CategoryNode& leaf = top.children->front().children->front();
    EXPECT_EQ(leaf.id, grandchild);
    EXPECT_FALSE(leaf.children) << "a leaf has no list of children, not an empty one";
    EXPECT_FALSE(lib.store->tree()[0].children);

    EXPECT_EQ(lib.store->path(grandchild), "Parent \u203A Child \u203A Grandchild");
    EXPECT_EQ(lib.store->path(std::nullopt), "Any category");
    EXPECT_EQ(lib.store->descendantIDs(parent), (QSet<int64_t>{parent, child, grandchild}));
    // An id no category has still yields a set with that id in it, not an empty set.
    EXPECT_EQ(lib.store->descendantIDs(999), QSet<int64_t>{999});
    EXPECT_EQ(names(lib.store->topLevelCategories()), (QStringList{"Other", "Parent"}));

    const auto choices = lib.store->categoryPaths();
    ASSERT_EQ(choices.size(), 4u);
    // The four choices run Other, Parent, Parent › Child, Parent › Child › Grandchild: each parent
    // comes directly before what lies below it.
    EXPECT_EQ(choices[0].id, other);
    EXPECT_EQ(choices[3].path, "Parent \u203A Child \u203A Grandchild");

    const Track inGrandchild = lib.add("deep", grandchild);
    lib.add("elsewhere", other);
    lib.add("loose", std::nullopt);
    // The track sits two levels below Parent, so asking for a category covers its whole subtree.
    // Asking for none gives all three tracks, the uncategorised one included.
    EXPECT_EQ(ids(lib.store->tracks(parent)), std::vector<int64_t>{inGrandchild.id});
    EXPECT_EQ(lib.store->tracks(std::nullopt).size(), 3u);

    // Paths are memoised until the categories are read again, "Uncategorised" included.
    EXPECT_EQ(lib.store->path(4242), "Uncategorised");
    lib.db->exec("INSERT INTO categories(id, name) VALUES(4242, 'Late')");
    // Written past the store, so nothing tells it to drop its paths. The two checks that follow
    // must still see the old answers.
    lib.db->exec("UPDATE categories SET name='Renamed' WHERE id=?", {parent});
    EXPECT_EQ(lib.store->path(4242), "Uncategorised");
    EXPECT_EQ(lib.store->path(child), "Parent \u203A Child");
    lib.store->reloadCategories();
    EXPECT_EQ(lib.store->path(4242), "Late");
    // The child's own row never changed; its path does because an ancestor was renamed. A reload
    // therefore has to drop the paths of descendants too.
    EXPECT_EQ(lib.store->path(child), "Renamed \u203A Child");
}

TEST(LibraryStore, CorruptParentChainsEndInsteadOfLooping)
{
    Library lib;
    lib.store->deleteEntireLibrary();
    const int64_t a = lib.category("Talk A");
    const int64_t b = lib.category("B", a);
    const int64_t self = lib.category("Self");
    // Closes a ring: B already lies below Talk A, and now Talk A lies below B. The next line makes
    // Self its own parent.
    lib.db->exec("UPDATE categories SET parent_id=? WHERE id=?", {b, a});
    lib.db->exec("UPDATE categories SET parent_id=? WHERE id=?", {self, self});
    lib.store->reloadCategories();

    // None of the three has an empty parent any more, so no category is left to start the tree
    // from.
    EXPECT_TRUE(lib.store->tree().empty());
    // The walk goes from B up to Talk A, whose parent is B again, and ends there: each name
    // appears once.
    EXPECT_EQ(lib.store->path(b), "Talk A \u203A B");
    EXPECT_EQ(lib.store->path(self), "Self");
    // B suggests nothing by its own name, so the type comes from Talk A one step up. Self finds no
    // hint and must give up instead of asking itself again.
    EXPECT_EQ(lib.store->suggestedType(b), TrackType::sermon);
    EXPECT_EQ(lib.store->suggestedType(self), std::nullopt);
    EXPECT_EQ(lib.store->descendantIDs(a), (QSet<int64_t>{a, b}));
    EXPECT_EQ(lib.store->descendantIDs(self), QSet<int64_t>{self});
}

TEST(LibraryStore, PoolsHoldLongEnoughTracksOfTheTypeBelowTheCategory)
{
    Library lib;
    const int64_t jingles = lib.category("Idents");
    const int64_t sub = lib.category("Short", jingles);
    const Track inTop = lib.add("top", jingles, TrackType::jingle);
    // Lengths of 1.0 and 0.99 stand on either side of the limit: a track of exactly one second
    // belongs in a pool, a shorter one doesn't.
    const Track inSub = lib.add("sub", sub, TrackType::jingle, 1.0);
    lib.add("short", sub, TrackType::jingle, 0.99);
    lib.add("music", sub, TrackType::music);
    lib.add("loose", std::nullopt, TrackType::jingle);
    lib.add("empty", jingles, TrackType::jingle, 0);

    // Expected in the order the tracks were added, not by title, which would put sub before top.
    // The short and empty tracks are too brief, the music track has another type and the loose one
    // has no category.
    EXPECT_EQ(ids(lib.store->pools().pool(TrackType::jingle, jingles)),
              (std::vector<int64_t>{inTop.id, inSub.id}));
    // Without a type the pool takes sub and music but still leaves out the 0.99 second track. The
    // next line drops the category instead and gets top, sub and loose.
    EXPECT_EQ(ids(lib.store->pools().pool(std::nullopt, sub)).size(), 2u);
    EXPECT_EQ(ids(lib.store->pools().pool(TrackType::jingle, std::nullopt)).size(), 3u);
    // An unknown category gives an empty pool, unlike no category at all, which means the whole
    // library.
    EXPECT_TRUE(lib.store->pools().pool(TrackType::jingle, 999).empty());
}

TEST(LibraryStore, PoolCacheFollowsPlaysAndIsDroppedByEveryChangeOfMembership)
{
    SimulatedClock clock(1'000'000);
    struct Case {
        const char* name;
        std::function<void(Library&, int64_t category, const Track& first)> change;
        // The size of the pool after the change. Every case starts with two jingles in the
        // category, so 1 means one has left and 3 means one has come in.
        size_t expectedSize;
    };
    const Case cases[] = {
        {"moveTracks", [](Library& l, int64_t, const Track& t) { l.store->moveTracks({t.id}, std::nullopt); },
         1},
        {"setType", [](Library& l, int64_t, const Track& t) { l.store->setType({t.id}, TrackType::music); },
         1},
        {"setCategory",
         [](Library& l, int64_t, const Track& t) {
             // Keeps the type a jingle, so only the change of category can take the track out of
             // the pool.
             l.store->setCategory(t.path, std::nullopt, TrackType::jingle);
         },
         1},
        {"insertTrack", [](Library& l, int64_t c, const Track&) { l.add("new", c, TrackType::jingle); }, 3},
        {"removeTracks", [](Library& l, int64_t, const Track& t) { l.store->removeTracks({t.id}); }, 1},
        {"reloadTracks",
         [](Library& l, int64_t, const Track& t) {
             // Shortens the track below one second directly in the table. The store can't know of
             // it until the reload reads the row.
             l.db->exec("UPDATE tracks SET duration=0.5 WHERE id=?", {t.id});
             test::reloadTracks(*l.store);
         },
         1},
        {"reloadCategories",
         [](Library& l, int64_t c, const Track&) {
             const int64_t elsewhere = l.category("Elsewhere");
             l.add("moved along", elsewhere, TrackType::jingle);
             // Fills the cache again after the insert above dropped it. Without this call
             // reloadCategories would find nothing stale to drop, and the case would prove
             // nothing.
             l.store->pools().rotationView(TrackType::jingle, c);
             // Hangs Elsewhere, with its one jingle, below the tested category: two tracks become
             // three without a change to any track.
             l.db->exec("UPDATE categories SET parent_id=? WHERE id=?", {c, elsewhere});
             l.store->reloadCategories();
         },
         3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Library lib;
        const int64_t category = lib.category("Idents");
        const Track first = lib.add("b", category, TrackType::jingle);
        const Track second = lib.add("a", category, TrackType::jingle);
        // A copy, so the later comparison is with the pool as it was and not with the cache
        // itself.
        const auto before = lib.store->pools().pool(TrackType::jingle, category);
        ASSERT_EQ(ids(before), (std::vector<int64_t>{first.id, second.id}));

        clock.advance(60);
        lib.store->markPlayed(second.id);
        const auto played = lib.store->pools().pool(TrackType::jingle, category);
        EXPECT_EQ(ids(played), ids(before)) << "a play keeps the cached order";
        // The order is unchanged but the cached entry must carry the new time. The second track
        // was the one played, hence index 1.
        EXPECT_EQ(played[1].lastPlayed, clock.now());

        c.change(lib, category, first);
        EXPECT_EQ(lib.store->pools().pool(TrackType::jingle, category).size(), c.expectedSize);
        EXPECT_EQ(lib.store->pools().rotationView(TrackType::jingle, category).size(), c.expectedSize)
            << "the rotation is the same pool in another order";
    }
}

TEST(LibraryStore, EnsurePathFindsOrCreatesEachNameExactly)
{
    Library lib;
    const int64_t shows = lib.category("Shows");
    // Connected after Shows was added, so the count covers only what ensurePath does.
    QSignalSpy reloads(lib.store.get(), &LibraryStore::categoriesChanged);

    const auto morning = lib.store->ensurePath({"Shows", "Morning"}, std::nullopt);
    ASSERT_TRUE(morning);
    EXPECT_EQ(lib.store->path(morning), "Shows \u203A Morning");
    // Shows is found and only Morning is created, which makes one reload for the whole path.
    EXPECT_EQ(reloads.count(), 1);

    EXPECT_EQ(lib.store->ensurePath({"Shows", "Morning"}, std::nullopt), morning);
    EXPECT_EQ(reloads.count(), 1) << "nothing created, nothing reloaded";
    // With no names to follow, the starting category itself is the answer, or none if none was
    // given.
    EXPECT_EQ(lib.store->ensurePath({}, 7), 7);
    EXPECT_EQ(lib.store->ensurePath({}, std::nullopt), std::nullopt);

    const auto lower = lib.store->ensurePath({"shows"}, std::nullopt);
    EXPECT_NE(lower, shows) << "names match case-sensitively";

    // "Café" composed and decomposed are the same name.
    const auto composed = lib.store->ensurePath({"Caf\u00e9"}, shows);
    // U+00E9 is one code point, while e followed by U+0301 is two. A plain comparison of the
    // strings would miss the match and make a second category that looks the same.
    EXPECT_EQ(lib.store->ensurePath({"Cafe\u0301"}, shows), composed);
}

TEST(LibraryStore, FailedCategoryInsertsStopInsteadOfBuildingUnderAnotherParent)
{
    Library lib;
    // Makes the database refuse exactly one name, so the failure comes in the middle of a path:
    // Shows succeeds, Broken fails and Late must not be tried.
    lib.db->exec("CREATE TRIGGER refuse BEFORE INSERT ON categories WHEN NEW.name='Broken' "
                 "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    testing::internal::CaptureStdout();
    const auto result = lib.store->ensurePath({"Shows", "Broken", "Late"}, std::nullopt);
    const auto added = lib.store->addCategory("Broken", std::nullopt);
    // Ends the capture before the first check, so that the output of a failing check is not
    // swallowed.
    const std::string log = testing::internal::GetCapturedStdout();

    EXPECT_EQ(result, std::nullopt);
    EXPECT_EQ(added, std::nullopt);
    EXPECT_NE(log.find("SQLite error: refused"), std::string::npos);
    EXPECT_TRUE(names(lib.store->categories()).contains("Shows")) << "what was made before the failure stays";
    EXPECT_FALSE(names(lib.store->categories()).contains("Late"));
    // Looks in the table as well, without regard to the parent, so a Late created under Shows or
    // at the top would be found.
    EXPECT_EQ(lib.count("SELECT COUNT(*) FROM categories WHERE name='Late'"), 0);
}

TEST(LibraryStore, SuggestedTypeFromTheNearestNamedCategory)
{
    Library lib;
    const int64_t music = *lib.store->ensurePath({"Music"}, std::nullopt);
    const int64_t jingles2024 = lib.category("Jingles 2024");
    // Each row is a path to create, the category to create it under and the type expected. The
    // nearest name that gives a hint wins: Evening Talk decides for itself below Music, while
    // Archive says nothing and takes its type from Jingles 2024, or has none when it stands at the
    // top.
    const struct {
        QStringList path;
        std::optional<int64_t> under;
        std::optional<TrackType> expected;
    } cases[] = {
        {{"Evening Talk"}, music, TrackType::sermon},
        {{"Archive"}, jingles2024, TrackType::jingle},
        {{"Archive"}, std::nullopt, std::nullopt},
        {{"Show Intros"}, std::nullopt, TrackType::sermon},
        {{"Music Beds"}, std::nullopt, TrackType::wrapper},
        {{"Station IDs"}, std::nullopt, TrackType::jingle},
        {{"PODCASTS"}, std::nullopt, TrackType::sermon},
        {{"Themes", "Old"}, std::nullopt, TrackType::theme},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.join("/").toStdString());
        // ensurePath creates what is missing, so all cases share one library. The two Archive
        // categories stay apart because they have different parents.
        EXPECT_EQ(lib.store->suggestedType(lib.store->ensurePath(c.path, c.under)), c.expected);
    }
    EXPECT_EQ(lib.store->suggestedType(std::nullopt), std::nullopt);
    EXPECT_EQ(lib.store->suggestedType(999), std::nullopt);
}

TEST(LibraryStore, InsertingAKnownPathHandsBackTheRowThatIsThere)
{
    Library lib;
    const Track first = lib.add("first", std::nullopt);
    const Track second = lib.add("second", std::nullopt);
    ASSERT_NE(first.id, second.id);

    QSignalSpy changed(lib.store.get(), &LibraryStore::tracksChanged);
    // Title, length, category and type all differ from the stored row, and none of them may reach
    // it.
    const auto again =
        lib.store->insertTrack(first.path, {"other title", "", "", 10, 0, 10}, 3, TrackType::jingle);
    ASSERT_TRUE(again);
    EXPECT_EQ(*again, first);
    EXPECT_EQ(lib.store->tracks().size(), 2u);
    // The second track is the latest row inserted. SQLite's last inserted id doesn't move when an
    // insert is ignored, so a store that relied on it would confuse the known path with this
    // track.
    EXPECT_EQ(lib.store->track(second.id)->path, second.path);
    EXPECT_EQ(changed.count(), 0);

    // Read again from the table, the first track must be unchanged there too, not only in memory.
    test::reloadTracks(*lib.store);
    EXPECT_EQ(lib.store->track(first.id), first);
}

TEST(LibraryStore, EditsPersistAndKeepMemoryInStep)
{
    Library lib;
    const int64_t target = lib.category("Target");
    const Track a = lib.add("a", std::nullopt);
    const Track b = lib.add("b", std::nullopt);
    lib.store->moveTracks({a.id, b.id}, target);
    lib.store->setType({b.id}, TrackType::voice);
    // Surrounding white space is trimmed before the name is stored. The next call leaves nothing
    // after trimming and must keep the name Renamed.
    lib.store->renameCategory(target, "  Renamed \n");
    lib.store->renameCategory(target, "   ");
    lib.store->setCategory(a.path, std::nullopt, TrackType::theme);

    // Runs once on the store that made the edits and once after a restart, so an edit made only in
    // memory or only in the table fails one of the two.
    const auto check = [&](const char* when) {
        SCOPED_TRACE(when);
        EXPECT_EQ(lib.store->path(target), "Renamed");
        EXPECT_EQ(lib.store->track(a.id)->categoryID, std::nullopt);
        EXPECT_EQ(lib.store->track(a.id)->type, TrackType::theme);
        EXPECT_EQ(lib.store->track(b.id)->categoryID, target);
        EXPECT_EQ(lib.store->track(b.id)->type, TrackType::voice);
        // Compares the entry in the list with the one looked up by id, which have to change
        // together.
        EXPECT_EQ(lib.store->tracks()[1], *lib.store->track(b.id));
    };
    check("in memory");
    lib.restart();
    check("after a restart");
    EXPECT_EQ(lib.store->addCategory(" \t", std::nullopt), std::nullopt);
}

TEST(LibraryStore, RemovingTracksIsAnnouncedOnceAfterTheListsChanged)
{
    Library lib;
    const Track a = lib.add("a", std::nullopt);
    const Track b = lib.add("b", std::nullopt);
    std::vector<size_t> seen;
    // Notes the size of the list at the moment of the signal: a signal sent before the list was
    // updated would show the old size.
    QObject::connect(lib.store.get(), &LibraryStore::tracksDeleted,
                     [&] { seen.push_back(lib.store->tracks().size()); });

    lib.store->removeTracks({});
    EXPECT_TRUE(seen.empty());
    // The unknown id is passed over and does not stop the removal of the known one; both together
    // cause a single signal.
    lib.store->removeTracks({a.id, 999});
    EXPECT_EQ(seen, std::vector<size_t>{1});
    EXPECT_FALSE(lib.store->track(a.id));
    EXPECT_EQ(lib.count("SELECT COUNT(*) FROM tracks"), 1);

    bool categoriesChanged = false;
    QObject::connect(lib.store.get(), &LibraryStore::categoriesDeleted, [&] { categoriesChanged = true; });
    lib.store->deleteEntireLibrary();
    // Deleting the whole library announces its tracks by the same signal, again with the list
    // already changed, so the second size is 0.
    EXPECT_EQ(seen, (std::vector<size_t>{1, 0}));
    EXPECT_TRUE(categoriesChanged);
    EXPECT_FALSE(lib.store->track(b.id));
}

TEST(LibraryStore, PlaysAreNotedPerArtistAndAlbumAndSurviveAReload)
{
    SimulatedClock clock(2'000'000);
    Library lib;
    // Spaces, the line break and the case are ignored when plays are kept by artist, so this track
    // and the next share the key abba.
    const Track a = lib.add("a", std::nullopt, TrackType::music, 180, " Abba\n");
    const Track b = lib.add("b", std::nullopt, TrackType::music, 180, "abba");
    lib.add("c", std::nullopt, TrackType::music, 180, "   ");
    lib.store->markPlayed(a.id);
    clock.advance(100);
    lib.store->markPlayed(b.id);
    EXPECT_EQ(lib.store->pools().artistLastPlayed().size(), 1);
    // Plays at 2'000'000 and 2'000'100 fall under one artist, and the later one stays.
    EXPECT_EQ(lib.store->pools().artistLastPlayed().value("abba"), 2'000'100);

    // A row the store has not read yet is still marked; memory stays as it was.
    clock.advance(100);
    lib.db->exec("INSERT INTO tracks(id, path, title, artist) VALUES(4242, '/late.mp3', 'late', 'abba')");
    lib.store->markPlayed(4242);
    EXPECT_EQ(lib.count("SELECT last_played FROM tracks WHERE id=4242"), 2'000'200);
    EXPECT_FALSE(lib.store->track(4242));
    EXPECT_EQ(lib.store->pools().artistLastPlayed().value("abba"), 2'000'100);

    test::reloadTracks(*lib.store);
    // The reload has read row 4242, so its play at 2'000'200 now counts for the artist.
    EXPECT_EQ(lib.store->pools().artistLastPlayed().value("abba"), 2'000'200);
    EXPECT_EQ(lib.store->track(a.id)->lastPlayed, 2'000'000);
    EXPECT_EQ(lib.count("SELECT play_count FROM tracks WHERE id=" + QString::number(b.id)), 1);
}

TEST(LibraryStore, APlayIsCommittedAtOnceAndEveryOtherWriteStillSyncs)
{
    // A play's commit does not wait for the disk; the connection is left syncing and
    // checkpointing as before, and inside a transaction the caller opened the play joins it.
    SimulatedClock clock(2'000'000);
    Library lib;
    const Track a = lib.add("a", std::nullopt);
    // Taken from the connection as it is, so the test doesn't depend on particular settings, only
    // on their being the same afterwards.
    const int synchronous = lib.count("PRAGMA synchronous");
    const int checkpoint = lib.count("PRAGMA wal_autocheckpoint");
    lib.store->markPlayed(a.id);
    EXPECT_EQ(lib.count("PRAGMA synchronous"), synchronous);
    EXPECT_EQ(lib.count("PRAGMA wal_autocheckpoint"), checkpoint);
    EXPECT_FALSE(lib.db->inTransaction());
    // A second connection sees only committed rows, so finding the play here shows that it was
    // committed and not just visible to its writer.
    Database other(lib.station.path("radio.sqlite"));
    const auto played =
        other.query("SELECT last_played, play_count FROM tracks WHERE id=?", {a.id}, [](const DBRow& r) {
            return std::pair{r.real(0), r.int64(1)};
        });
    ASSERT_EQ(played.size(), 1u);
    EXPECT_EQ(played.front(), (std::pair<double, int64_t>{2'000'000, 1}));

    lib.db->exec("BEGIN;");
    clock.advance(50);
    lib.store->markPlayed(a.id);
    EXPECT_TRUE(lib.db->inTransaction());
    // The rollback has to take the second play with it. Had markPlayed committed by itself, the
    // count would be 2.
    lib.db->exec("ROLLBACK;");
    EXPECT_EQ(lib.count("SELECT play_count FROM tracks WHERE id=" + QString::number(a.id)), 1);
}

TEST(LibraryStore, TracksAreReadInTheDatabasesCaseInsensitiveTitleOrder)
{
    Library lib;
    // Titles on which orderings differ. NOCASE folds ASCII letters only, to lower case, so the
    // underscore sorts before a, and É comes after all the ASCII titles instead of beside eclair.
    // Text is compared by its UTF-8 bytes, which puts the note symbol after U+E000 and U+FFFD,
    // whereas UTF-16 units would put it before them. Bravo 10 precedes Bravo 9 because digits are
    // compared one by one, and the two Alphas are a tie for the id to settle.
    const QStringList titles{"beta",        "Alpha",          "_under",  "alpha two",
                             "Zulu",        "\u00c9clair",    "eclair",  "\U0001F3B5 note",
                             "\uFFFD mark", "\uE000 private", "Alpha",   "a",
                             "ALPHA ZERO",  "Bravo 10",       "Bravo 9", ""};
    for (int i = 0; i < titles.size(); ++i)
        lib.db->exec("INSERT INTO tracks(path, title) VALUES(?, ?)", {QString("/t/%1").arg(i), titles[i]});
    test::reloadTracks(*lib.store);
    // The expected order comes from SQLite itself, with the id deciding between equal titles.
    const auto expected = lib.db->query("SELECT id FROM tracks ORDER BY title COLLATE NOCASE, id", {},
                                        [](const DBRow& r) { return r.int64(0); });
    EXPECT_EQ(ids(lib.store->tracks()), expected);
    // A view that places tracks by itself compares as the list is ordered.
    const std::vector<Track>& tracks = lib.store->tracks();
    for (size_t i = 1; i < tracks.size(); ++i) {
        SCOPED_TRACE(tracks[i].title.toStdString());
        // Each neighbouring pair is asked both ways round: the order must be strict even for the
        // two tracks titled Alpha, or a view could place them either way.
        EXPECT_TRUE(LibraryStore::listsBefore(tracks[i - 1], tracks[i]));
        EXPECT_FALSE(LibraryStore::listsBefore(tracks[i], tracks[i - 1]));
    }
}

// Views follow the list row by row from what each change says it changed; only a read of the
// table says that anything may have.
TEST(LibraryStore, EachChangeOfTheTracksSaysWhichTracksItChanged)
{
    Library lib;
    const int64_t shows = lib.category("Shows");
    const Track a = lib.add("A", std::nullopt);
    QSignalSpy added(lib.store.get(), &LibraryStore::tracksAdded);
    QSignalSpy removed(lib.store.get(), &LibraryStore::tracksRemoved);
    QSignalSpy edited(lib.store.get(), &LibraryStore::tracksEdited);
    QSignalSpy replaced(lib.store.get(), &LibraryStore::tracksReplaced);
    // Returns the ids carried by the spy's latest signal and empties the spy for the next step. A
    // signal that never came gives an empty set, which fails the comparison.
    const auto said = [](QSignalSpy& spy) {
        const QSet<int64_t> ids =
            spy.isEmpty() ? QSet<int64_t>() : spy.takeLast().at(0).value<QSet<int64_t>>();
        spy.clear();
        return ids;
    };

    const Track b = lib.add("B", std::nullopt);
    EXPECT_EQ(said(added), QSet<int64_t>{b.id});
    lib.store->moveTracks({a.id, b.id}, shows);
    EXPECT_EQ(said(edited), (QSet<int64_t>{a.id, b.id}));
    lib.store->setType({a.id}, TrackType::jingle);
    EXPECT_EQ(said(edited), QSet<int64_t>{a.id});
    lib.store->setCategory(b.path, std::nullopt, TrackType::music);
    EXPECT_EQ(said(edited), QSet<int64_t>{b.id});
    lib.store->markPlayed(a.id);
    EXPECT_EQ(said(edited), QSet<int64_t>{a.id});
    lib.store->removeTracks({b.id});
    EXPECT_EQ(said(removed), QSet<int64_t>{b.id});
    // Each step emptied only the spy it asked, so a signal of another kind, such as an added sent
    // by a move, would still lie here.
    EXPECT_TRUE(added.isEmpty() && removed.isEmpty() && edited.isEmpty());
    EXPECT_EQ(replaced.count(), 0);
    test::reloadTracks(*lib.store);
    lib.store->tracks();
    EXPECT_EQ(replaced.count(), 1);
}

TEST(LibraryStore, TracksReadOnAWorkerAreTheTracksReadAtOnceAndAnyCallBeforeTheirArrivalWaitsForThem)
{
    SimulatedClock clock(3'000'000);
    Library lib;
    const int64_t music = lib.category("Music");
    for (const char* title : {"delta", "Alpha", "charlie", "bravo"})
        lib.add(title, music, TrackType::music, 180, QString("Artist ") + title[0]);
    lib.store->markPlayed(lib.store->tracks().front().id);
    // Reads its tracks before the constructor's caller goes on, and so serves as the reference for
    // the stores that load in the background.
    const LibraryStore atOnce(*lib.db);
    const int64_t first = atOnce.tracks().front().id;

    {
        LibraryStore background(*lib.db, LibraryStore::TrackLoading::inBackground);
        QSignalSpy arrived(&background, &LibraryStore::tracksChanged);
        // The worker's answer is delivered through the event loop, which has not run since the
        // constructor, so the tracks can't be in place yet.
        EXPECT_FALSE(background.tracksLoaded());
        EXPECT_EQ(names(background.categories()), names(atOnce.categories()));
        EXPECT_FALSE(background.tracksLoaded()) << "the categories do not wait for the tracks";
        ASSERT_TRUE(arrived.wait(5000));
        EXPECT_TRUE(background.tracksLoaded());
        EXPECT_EQ(ids(background.tracks()), ids(atOnce.tracks()));
        EXPECT_EQ(background.pools().artistLastPlayed(), atOnce.pools().artistLastPlayed());
        EXPECT_EQ(background.pools().pool(TrackType::music, music).size(), 4u);
    }

    struct Case {
        const char* name;
        std::function<void(LibraryStore&)> call;
        // The number of tracks after the call. The cases share one database and must run in this
        // order: the play leaves 4, the insert makes 5, the removal brings it back to 4 and the
        // pool changes nothing.
        size_t tracks;
        /// A removal leaves the latest plays of what it took until the next full read.
        bool playsAsReread = true;
    };
    const AudioAnalyzer::Result echo{"echo", "", "", 200, 0, 199};
    const std::vector<Case> cases{
        {"a play", [&](LibraryStore& s) { s.markPlayed(first); }, 4},
        {"an insert",
         [&](LibraryStore& s) { s.insertTrack("/music/echo.mp3", echo, music, TrackType::music); }, 5},
        {"a removal", [&](LibraryStore& s) { s.removeTracks({first}); }, 4, false},
        {"a pool", [&](LibraryStore& s) { s.pools().pool(TrackType::music, music); }, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clock.advance(60);
        LibraryStore background(*lib.db, LibraryStore::TrackLoading::inBackground);
        // Called before the event loop has run, so the store has to complete its list within this
        // call instead of working on an empty one.
        c.call(background);
        EXPECT_TRUE(background.tracksLoaded());
        LibraryStore reread(*lib.db);
        EXPECT_EQ(ids(background.tracks()), ids(reread.tracks()));
        EXPECT_EQ(background.tracks().size(), c.tracks);
        if (c.playsAsReread) {
            EXPECT_EQ(background.pools().artistLastPlayed(), reread.pools().artistLastPlayed());
        }
        // The worker's answer, when it comes, is dropped: the list already stands.
        QSignalSpy changed(&background, &LibraryStore::tracksChanged);
        // Runs the event loop long enough for a late answer to be delivered, which a plain sleep
        // would not do.
        QTest::qWait(200);
        EXPECT_EQ(changed.count(), 0);
        EXPECT_EQ(ids(background.tracks()), ids(reread.tracks()));
    }

    // A reload while a read runs replaces it: the tracks arrive once, as the newer read found them.
    LibraryStore background(*lib.db, LibraryStore::TrackLoading::inBackground);
    // Added after the first read was started, so that read may or may not have seen the row. The
    // reload must find it in either case, giving 4 + 1 = 5 tracks.
    lib.db->exec("INSERT INTO tracks(path, title) VALUES('/music/late.mp3', 'late')");
    QSignalSpy arrived(&background, &LibraryStore::tracksChanged);
    background.reloadTracks();
    EXPECT_FALSE(background.tracksLoaded());
    ASSERT_TRUE(arrived.wait(5000));
    QTest::qWait(200); // a second answer from the worker would arrive here
    EXPECT_EQ(arrived.count(), 1);
    EXPECT_EQ(ids(background.tracks()), ids(LibraryStore(*lib.db).tracks()));
    EXPECT_EQ(background.tracks().size(), 5u);
}

// A reload reads the table on a worker while the list in place answers. A change made meanwhile
// goes to the list at once and must be in the read when it lands, whether the worker read the
// table before the change was written or after: neither lost nor doubled.
TEST(LibraryStore, AReloadAnswersFromTheListInPlaceAndKeepsChangesMadeWhileItReads)
{
    SimulatedClock clock(4'000'000);
    QThreadPool& workers = BackgroundWork::pool();
    // The pool is shared beyond this test, so its thread count is kept here and put back at the
    // end.
    const int threads = workers.maxThreadCount();
    // One worker, so that the read and the jobs queued beside it run in the order queued.
    workers.setMaxThreadCount(1);
    struct Change {
        const char* name;
        std::function<void(Library&, int64_t music, const Track& first)> make;
    };
    const AudioAnalyzer::Result foxtrot{"foxtrot", "Artist f", "", 200, 0, 199};
    const std::vector<Change> changes{
        {"a play", [](Library& l, int64_t, const Track& t) { l.store->markPlayed(t.id); }},
        {"an insert",
         [&](Library& l, int64_t music, const Track&) {
             l.store->insertTrack("/music/foxtrot.mp3", foxtrot, music, TrackType::music);
         }},
        {"a removal", [](Library& l, int64_t, const Track& t) { l.store->removeTracks({t.id}); }},
        {"a move", [](Library& l, int64_t, const Track& t) { l.store->moveTracks({t.id}, std::nullopt); }},
        {"a new type",
         [](Library& l, int64_t, const Track& t) { l.store->setType({t.id}, TrackType::jingle); }},
        {"a category deleted",
         [](Library& l, int64_t music, const Track&) { l.store->deleteCategory(music); }},
    };
    // Each change runs under both orders: with the table read before the change is written, the
    // read lacks it and the store must add it; with the table read afterwards, the read has it
    // already and it must not count twice.
    for (const bool readFirst : {false, true})
        for (const Change& c : changes) {
            SCOPED_TRACE(std::string(c.name) +
                         (readFirst ? ", the table read before it" : ", read after it"));
            clock.advance(60);
            Library lib;
            const int64_t music = lib.category("Rock");
            for (const char* title : {"delta", "Alpha", "charlie", "bravo"})
                lib.add(title, music, TrackType::music, 180, QString("Artist ") + title[0]);
            const Track first = lib.store->tracks().front();
            // Written past the store as a marker: a cue in of 0.5 means the old list is answering,
            // 2 means the reload has landed.
            lib.db->exec("UPDATE tracks SET cue_in=2 WHERE id=?", {first.id}); // what the reload reads
            std::promise<void> gate;
            std::promise<void> readDone;
            // Occupies the only worker until the gate opens, so the reload queued next can't read
            // the table before the change is written. The wait ends after ten seconds even if the
            // gate stays shut.
            if (!readFirst)
                BackgroundWork::run(
                    [opened = gate.get_future().share()] { opened.wait_for(std::chrono::seconds(10)); });
            lib.store->reloadTracks();
            if (readFirst) {
                // Queued behind the read on a single thread, so once this job runs the table has
                // been read. The result is still undelivered, since the main thread blocks here
                // without running its event loop.
                BackgroundWork::run([&readDone] { readDone.set_value(); });
                readDone.get_future().wait();
            }

            EXPECT_EQ(lib.store->track(first.id)->cueIn, 0.5) << "the list in place answers";
            c.make(lib, music, first);
            // Had the change waited for the read to finish, the tracks would count as loaded by
            // now.
            EXPECT_FALSE(lib.store->tracksLoaded()) << "no reader or writer waited for the read";
            // Lets the held worker go on to the read. When the table was read first nobody waits
            // on the gate, and opening it has no effect.
            gate.set_value();
            ASSERT_TRUE(QTest::qWaitFor([&] { return lib.store->tracksLoaded(); }, 10'000));
            // Loaded and in order are separate states, and both are needed before the list can be
            // compared, order included, with a fresh read.
            ASSERT_TRUE(QTest::qWaitFor([&] { return lib.store->tracksInOrder(); }, 10'000));

            const LibraryStore reread(*lib.db);
            EXPECT_EQ(lib.store->tracks(), reread.tracks());
            // After the removal there is no such track to look at. In the other cases the value
            // must come from the read, so a change that put back the whole old track would fail
            // here.
            if (lib.store->find(first.id))
                EXPECT_EQ(lib.store->find(first.id)->cueIn, 2);
            if (std::string(c.name) != "a removal")
                EXPECT_EQ(lib.store->pools().artistLastPlayed(), reread.pools().artistLastPlayed());
            // With no type and no category the pool holds every track long enough for one, and all
            // of these last 180 or 200 seconds, so its size must equal that of the list.
            EXPECT_EQ(lib.store->pools().pool(std::nullopt, std::nullopt).size(), reread.tracks().size());
        }
    workers.setMaxThreadCount(threads);
}
