/*
 * Runs TemplateInstaller::install on real library and clock stores over a temporary database, then
 * compares the clocks, slots and categories it leaves behind with expected tables. Each case
 * builds its own Station, so no case sees rows made by another. Existing clocks, deleted
 * categories or refusing triggers are put in place before install() runs, because the tests are
 * about how it deals with what it finds. Where the stored rows matter, a second ClockStore is
 * opened on the same database, so that the first store's memory cannot hide a difference.
 */
#include "starter/TemplateInstaller.h"
#include "core/Database.h"
#include "library/LibraryStore.h"
#include "scheduling/ClockStore.h"
#include "support/TempStation.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace quorvane;

namespace {

/// A fresh station database with the library and clock stores over it.
struct Station {
    // The order of these members matters: the folder must exist before the database opens in it,
    // and both stores need the open database. Destruction runs the other way, so the stores go
    // first and the folder last.
    test::TempStation station;
    Database db{station.path("radio.sqlite")};
    LibraryStore library{db};
    ClockStore clocks{db};

    // Makes a clock with a single default slot, which tells it apart from a template clock with
    // its five or six. The result is dereferenced unchecked, so call this only where the insert
    // must succeed.
    int64_t addClock(const QString& name) { return *clocks.createClock(name, {ClockSlot{}}); }

    /// Every category as its full path, sorted.
    QStringList categoryPaths() const
    {
        QStringList paths;
        for (const LibraryCategory& c : library.categories())
            paths << library.path(c.id);
        paths.sort();
        return paths;
    }

    // Finds the first clock with exactly this name, case included, or gives nullptr. The pointer
    // leads into the store's own list, so use it before the clocks change again.
    const HourClock* named(const QString& name) const
    {
        const auto& list = clocks.clocks();
        const auto it =
            std::find_if(list.begin(), list.end(), [&](const HourClock& c) { return c.name == name; });
        return it == list.end() ? nullptr : &*it;
    }
};

/// The categories both templates name, as paths.
const QStringList kTemplateCategories = {"Jingles",         "Jingles › Sweepers", "Music",
                                         "Music › Current", "Music › Library",    "Programs",
                                         "Show Intros",     "Station IDs"};

// Extra paths are allowed: only a wanted path that is absent makes this false. That lets the check
// pass beside categories which the template does not name.
bool hasAll(const QStringList& paths, const QStringList& wanted)
{
    return std::all_of(wanted.begin(), wanted.end(), [&](const QString& p) { return paths.contains(p); });
}

} // namespace

TEST(TemplateInstaller, MakesWhatIsMissingAndKeepsWhatExists)
{
    struct Case {
        const char* name;
        QStringList existing; // clocks made before, in this order
        bool created;
        int newClocks;
    };
    // Names are matched exactly and duplicates count as present. With two clocks called "Music
    // Hour" only the show hour is added, giving 2 + 1 = 3 clocks; with "music hour" and "SHOW
    // HOUR" neither matches, so both are made and 2 + 2 = 4 remain.
    const Case cases[] = {
        {"no clocks", {}, true, 2},
        {"only the show hour", {"Show Hour"}, true, 1},
        {"both", {"Music Hour", "Show Hour"}, false, 0},
        {"two music hours", {"Music Hour", "Music Hour"}, true, 1},
        {"names that differ in case only", {"music hour", "SHOW HOUR"}, true, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Station s;
        std::vector<int64_t> before;
        for (const QString& name : c.existing)
            before.push_back(s.addClock(name));
        // A copy, not a reference: install() may change the store's list, and the old clocks are
        // compared with this one below.
        const std::vector<HourClock> clocksBefore = s.clocks.clocks();
        const auto result = TemplateInstaller::install(s.library, s.clocks);

        EXPECT_EQ(result.created, c.created);
        ASSERT_EQ(s.clocks.clocks().size(), clocksBefore.size() + c.newClocks);
        // The ids are those of the first clock of each exact name in the store's list.
        ASSERT_TRUE(result.musicHourID && result.showHourID);
        // Safe to dereference only because the assertion on both ids stands above; an id is
        // expected even when the clock already existed and nothing was created.
        EXPECT_EQ(*result.musicHourID, s.named("Music Hour")->id);
        EXPECT_EQ(*result.showHourID, s.named("Show Hour")->id);
        // Clocks that were there before are untouched (a one-slot clock keeps its one slot).
        for (const HourClock& old : clocksBefore) {
            const HourClock* now = s.clocks.clock(old.id);
            ASSERT_TRUE(now);
            EXPECT_EQ(*now, old);
        }
        // named() gives the first match in whatever order the store lists its clocks. This check
        // also ties the id to the clock that was created first.
        if (c.existing == QStringList{"Music Hour", "Music Hour"}) {
            EXPECT_EQ(*result.musicHourID, before[0]);
        }
        // Installing only makes the clocks. Placing them in the schedule is left to the user, so
        // no hour may be filled here.
        EXPECT_TRUE(s.clocks.schedule().empty());
    }
}

TEST(TemplateInstaller, SlotsFollowTheTemplates)
{
    Station s;
    TemplateInstaller::install(s.library, s.clocks);

    // One expected slot, in the order of the clock. The optional fields keep "not set" apart from
    // zero: a hard start of 0 is a real value and must not compare equal to none.
    struct Row {
        SlotKind kind;
        TrackType type;
        QString category;
        QString subcategory; // "" for none
        std::optional<int> hardStart;
        // In seconds: 1800 is 30 minutes, 3480 is 58 and 3600 the full 60.
        int until;
        bool fit;
        SlotTransition transition;
        std::optional<int> overlap;
    };
    using K = SlotKind;
    using T = TrackType;
    using X = SlotTransition;
    const std::optional<int> none;
    const std::pair<QString, std::vector<Row>> templates[] = {
        {"Music Hour",
         {
             {K::item, T::jingle, "Station IDs", "", 0, 3600, false, X::crossfade, none},
             {K::rotation, T::music, "Music", "Music › Current", none, 1800, false, X::crossfade, none},
             {K::item, T::jingle, "Jingles", "", none, 3600, false, X::crossfade, 1},
             {K::rotation, T::music, "Music", "Music › Library", none, 3480, true, X::crossfade, none},
             {K::rotation, T::jingle, "Jingles", "Jingles › Sweepers", none, 3600, true, X::crossfade, 1},
         }},
        {"Show Hour",
         {
             {K::item, T::jingle, "Station IDs", "", 0, 3600, false, X::crossfade, none},
             {K::item, T::theme, "Show Intros", "", none, 3600, false, X::crossfade, 1},
             {K::item, T::sermon, "Programs", "", none, 3600, false, X::duck, 4},
             {K::item, T::jingle, "Station IDs", "", none, 3600, false, X::crossfade, 1},
             {K::rotation, T::music, "Music", "Music › Library", none, 3480, true, X::crossfade, none},
             {K::rotation, T::jingle, "Jingles", "Jingles › Sweepers", none, 3600, true, X::crossfade, 1},
         }},
    };
    // Read back from the database, not from the store's memory.
    ClockStore stored(s.db);
    for (const auto& entry : templates) {
        const auto& [name, rows] = entry;
        // A lambda cannot capture a structured binding before C++20, so the name gets an ordinary
        // reference for the search below.
        const QString& wanted = name;
        const auto& list = stored.clocks();
        const auto clock =
            std::find_if(list.begin(), list.end(), [&](const HourClock& c) { return c.name == wanted; });
        ASSERT_NE(clock, list.end()) << name.toStdString();
        // A fatal check, since the loop indexes both lists with the same i and a shorter clock
        // would be read past its end.
        ASSERT_EQ(clock->slots.size(), rows.size()) << name.toStdString();
        for (size_t i = 0; i < rows.size(); ++i) {
            SCOPED_TRACE(name.toStdString() + " slot " + std::to_string(i + 1));
            const ClockSlot& slot = clock->slots[i];
            const Row& want = rows[i];
            EXPECT_EQ(slot.kind, want.kind);
            EXPECT_EQ(slot.type, want.type);
            ASSERT_TRUE(slot.categoryID);
            EXPECT_EQ(s.library.path(slot.categoryID), want.category);
            // A slot without a subcategory must hold no id at all, so the id itself is checked
            // instead of a path.
            if (want.subcategory.isEmpty()) {
                EXPECT_FALSE(slot.subcategoryID);
            } else {
                EXPECT_EQ(s.library.path(slot.subcategoryID), want.subcategory);
            }
            // Template slots choose by category; none may be tied to one particular track.
            EXPECT_FALSE(slot.trackID);
            EXPECT_EQ(slot.hardStart, want.hardStart);
            EXPECT_EQ(slot.untilSeconds, want.until);
            EXPECT_EQ(slot.fitBeforeHard, want.fit);
            EXPECT_EQ(slot.transition, want.transition);
            EXPECT_EQ(slot.overlapSeconds, want.overlap);
            EXPECT_EQ(slot.stay, SlotStay::stop);
        }
    }
}

TEST(TemplateInstaller, ReusesTopLevelCategoriesOnly)
{
    Station s;
    // The only "Music" lies below another category: it is not the template's "Music".
    s.db.exec("DELETE FROM categories WHERE name='Music' AND parent_id IS NULL");
    // The DELETE went straight to the database, past the store, which would otherwise still list
    // the removed "Music".
    s.library.reloadCategories();
    const auto other = s.library.ensurePath({"Archive", "Music"}, std::nullopt);
    ASSERT_TRUE(other);

    const auto first = TemplateInstaller::install(s.library, s.clocks);
    ASSERT_TRUE(first.created);
    const QStringList afterFirst = s.categoryPaths();
    EXPECT_TRUE(hasAll(afterFirst, kTemplateCategories)) << afterFirst.join(", ").toStdString();
    EXPECT_TRUE(afterFirst.contains("Archive › Music"));
    // Had the nested "Music" been taken for the template's, its subcategory "Current" would have
    // been made below it.
    EXPECT_FALSE(afterFirst.contains("Archive › Music › Current"));
    const HourClock* music = s.named("Music Hour");
    ASSERT_TRUE(music);
    // Index 1 is the Music Hour's second slot, the rotation over "Music › Current", so its
    // category must be a "Music" other than the nested one.
    EXPECT_NE(music->slots[1].categoryID, other);

    // With one clock deleted, a rerun makes it again from the same categories.
    s.clocks.deleteClock(*first.showHourID);
    const auto second = TemplateInstaller::install(s.library, s.clocks);
    EXPECT_TRUE(second.created);
    EXPECT_EQ(second.musicHourID, first.musicHourID);
    EXPECT_NE(second.showHourID, first.showHourID);
    // The list holds one path for each category, so a second "Music" made by the rerun would show
    // up as an extra entry.
    EXPECT_EQ(s.categoryPaths(), afterFirst);
}

TEST(TemplateInstaller, ARefusedRowLeavesThatClockWithoutAnID)
{
    struct Case {
        const char* name;
        const char* trigger;
        bool musicMade;
        bool showMade;
    };
    // The triggers make SQLite reject single inserts. Refusing "Programs" stops only the show
    // hour, because no slot of the music hour names that category; the music hour must still be
    // made.
    const Case cases[] = {
        {"the show hour's clock row",
         "CREATE TRIGGER refuse BEFORE INSERT ON clocks WHEN NEW.name='Show Hour' BEGIN SELECT RAISE(ABORT, "
         "'no'); END",
         true, false},
        {"a category only the show hour names",
         "CREATE TRIGGER refuse BEFORE INSERT ON categories WHEN NEW.name='Programs' "
         "BEGIN SELECT RAISE(ABORT, 'no'); END",
         true, false},
        {"every clock row",
         "CREATE TRIGGER refuse BEFORE INSERT ON clocks BEGIN SELECT RAISE(ABORT, 'no'); END", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Station s;
        // Added after the stores are built, so their own setup is not refused and only install()
        // runs into the trigger.
        ASSERT_TRUE(s.db.exec(c.trigger));
        const auto result = TemplateInstaller::install(s.library, s.clocks);
        EXPECT_EQ(result.musicHourID.has_value(), c.musicMade);
        EXPECT_EQ(result.showHourID.has_value(), c.showMade);
        // One new clock is enough for created to be true; it is false only when both were refused.
        EXPECT_EQ(result.created, c.musicMade || c.showMade);
        // Each bool counts as 0 or 1: when just the music hour is made, 1 + 0 = 1 clock is
        // expected.
        EXPECT_EQ(s.clocks.clocks().size(), size_t(c.musicMade) + size_t(c.showMade));
        // A store read afresh must agree with the one in memory, so a refused clock may linger in
        // neither.
        EXPECT_EQ(ClockStore(s.db).clocks().size(), s.clocks.clocks().size());
    }
}
