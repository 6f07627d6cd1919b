/*
 * Checks that a store of hour clocks and their weekly schedule keeps its memory in step with the
 * SQLite tables beneath it. The tests build a fresh fixture over a temporary station, act through
 * the store, then compare what it shows with raw SQL, a reload or a second store on the same
 * database. Notices are counted from the fixture's construction on, so tests whose setup may raise
 * some set the count back to zero before the step they measure. Refused writes are provoked with
 * SQL triggers that raise an error.
 */
#include "scheduling/ClockStore.h"
#include "core/Database.h"
#include "support/ScopedTimeZone.h"
#include "support/TempStation.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace quorvane;
using test::utc;

namespace {

/// A station database with a store over it and a count of plan-changed notices.
struct StoreFixture {
    // Declaration order matters: the database path comes from the station and the store works on
    // the database, so they are built in this order and destroyed in reverse.
    test::TempStation station;
    Database db{station.path("radio.sqlite")};
    ClockStore store{db};
    int notices = 0;

    StoreFixture()
    {
        // The callback holds this fixture's address, so a fixture must not be copied or moved
        // while its store can still notify.
        store.setOnPlanChanged([this] { ++notices; });
    }

    // Reads the first column of the first row only; -1 stands for no row at all, which keeps it
    // apart from a count of 0.
    int64_t scalar(const QString& sql)
    {
        const auto rows = db.query(sql, {}, [](const DBRow& r) { return r.int64(0); });
        return rows.empty() ? -1 : rows.front();
    }
};

// A rotation slot running until that second of the hour, 3600 being its end; a null type leaves
// the choice of track type open.
ClockSlot block(int until, std::optional<TrackType> type = TrackType::music)
{
    ClockSlot s;
    s.kind = SlotKind::rotation;
    s.type = type;
    s.untilSeconds = until;
    return s;
}

// Keeps the store's own order, since the tests use this list to check sorting.
std::vector<QString> names(const ClockStore& store)
{
    std::vector<QString> list;
    for (const HourClock& c : store.clocks())
        list.push_back(c.name);
    return list;
}

} // namespace

TEST(ClockStore, SlotsRoundTripThroughTheDatabase)
{
    StoreFixture f;
    // The rows that the slots refer to are stored first, so the slots name a real category,
    // subcategory and track.
    f.db.exec("INSERT INTO categories(id, name) VALUES(7, 'Pop'), (8, 'Current')");
    f.db.exec("INSERT INTO tracks(id, path, title) VALUES(42, '/a.wav', 'A')");
    ClockSlot fixed;
    fixed.type = TrackType::jingle;
    fixed.trackID = 42;
    fixed.hardStart = 1800;
    fixed.transition = SlotTransition::cut;
    fixed.overlapSeconds = 0;
    fixed.stay = SlotStay::sidechain;
    ClockSlot pop = block(1200, std::nullopt);
    pop.categoryID = 7;
    pop.subcategoryID = 8;
    pop.fitBeforeHard = true;
    pop.transition = SlotTransition::duck;
    pop.stay = SlotStay::under;
    // The untouched third slot makes the defaults go through the database as well.
    const std::vector<ClockSlot> slots = {fixed, pop, ClockSlot{}};

    const auto id = f.store.createClock("Drive", slots);
    ASSERT_TRUE(id);
    // A second store has to read the tables, so a value kept only in the first one's memory would
    // be missed here.
    ClockStore again(f.db);
    ASSERT_EQ(again.clocks().size(), 1u);
    // Equal although the ids differ, as the next check shows: comparing slots leaves their ids
    // out.
    EXPECT_EQ(again.clocks()[0], (HourClock{*id, "Drive", slots}));
    EXPECT_NE(again.clocks()[0].slots[0].id, slots[0].id); // ids are made anew at every load
}

TEST(ClockStore, OddStoredTextsLoadAsTheDefaults)
{
    StoreFixture f;
    f.db.exec("INSERT INTO clocks(id, name) VALUES(1, 'Odd')");
    // Written with plain SQL because the store's typed slots cannot hold such words; position 1
    // goes in ahead of position 0 to test the ordering.
    f.db.exec(
        "INSERT INTO clock_slots(clock_id, position, kind, type, until_seconds, fit_before_hard, transition, "
        "stay) VALUES(1, 1, 'ROTATION', 'Music', 900, 5, 'fade', 'linger'), "
        "(1, 0, 'rotation', 'voice', 600, 0, 'sidechain', 'duck')");
    f.store.reload();
    ASSERT_EQ(f.store.clocks().size(), 1u);
    const auto& slots = f.store.clocks()[0].slots;
    ASSERT_EQ(slots.size(), 2u);
    EXPECT_EQ(slots[0].kind, SlotKind::rotation); // by position, not by insertion
    EXPECT_EQ(slots[0].type, TrackType::voice);
    EXPECT_EQ(slots[0].stay, SlotStay::duck);
    // 'ROTATION' is a known word in the wrong case and still falls back to item, so the match is
    // case-sensitive.
    EXPECT_EQ(slots[1].kind, SlotKind::item);
    EXPECT_EQ(slots[1].type, std::nullopt);
    // Stored as 5: a number other than 1 can count as true too.
    EXPECT_TRUE(slots[1].fitBeforeHard);
    EXPECT_EQ(slots[1].transition, SlotTransition::crossfade);
    EXPECT_EQ(slots[1].stay, SlotStay::stop);
    EXPECT_EQ(slots[1].untilSeconds, 900);
}

TEST(ClockStore, NewClocksAreInsertedByNameAndReloadSortsRenames)
{
    StoreFixture f;
    const auto beta = f.store.createClock("Beta", {});
    f.store.createClock("Gamma", {});
    f.store.createClock("alpha", {});
    const auto beta2 = f.store.createClock("Beta", {});
    // Case is ignored, as byte order would put "Beta" before "alpha", and a clock with a name
    // already present goes after its namesake.
    EXPECT_EQ(names(f.store), (std::vector<QString>{"alpha", "Beta", "Beta", "Gamma"}));
    EXPECT_EQ(f.store.clocks()[1].id, *beta);
    EXPECT_EQ(f.store.clocks()[2].id, *beta2);

    HourClock renamed = f.store.clocks()[0];
    renamed.name = "Zulu";
    EXPECT_TRUE(f.store.save(renamed));
    EXPECT_EQ(names(f.store).front(), "Zulu"); // keeps its place until the next load
    f.store.reload();
    EXPECT_EQ(names(f.store).back(), "Zulu");
    EXPECT_EQ(f.notices, 0); // neither clocks without slots nor a rename change the plan
}

TEST(ClockStore, PlanChangedNoticesFollowWhatChangesThePlan)
{
    struct Case {
        const char* what;
        std::function<void(ClockStore&, HourClock)> change;
        // The exact number expected: a missing notice fails the case just as a surplus one does.
        int notices;
    };
    const Case cases[] = {
        {"unchanged save (fresh slot ids)",
         [](ClockStore& s, HourClock c) {
             // New ids alone must not count as a changed plan, since every load makes new ones.
             for (ClockSlot& slot : c.slots)
                 slot.id = QUuid::createUuid();
             s.save(c);
         },
         0},
        {"rename only",
         [](ClockStore& s, HourClock c) {
             c.name = "Renamed";
             s.save(c);
         },
         0},
        {"slot change",
         [](ClockStore& s, HourClock c) {
             c.slots[0].untilSeconds = 1800;
             s.save(c);
         },
         1},
        {"ten cell writes in a batch",
         [](ClockStore& s, HourClock c) {
             // A cell write sends no notice by itself, so the caller asks for one each time; the
             // batch folds the ten requests into one.
             s.beginBatch();
             for (int hour = 0; hour < 10; ++hour) {
                 s.write(c.id, 2, hour);
                 s.notifyPlanChanged();
             }
             s.endBatch();
         },
         1},
        {"nested batches",
         [](ClockStore& s, HourClock c) {
             s.beginBatch();
             // Only the outermost end may notify. If the inner end did so too, the day and the
             // hour would give two notices instead of one.
             s.beginBatch();
             s.setDay(c.id, 3);
             s.endBatch();
             s.setHour(c.id, 5);
             s.endBatch();
         },
         1},
        {"empty batch", [](ClockStore& s, HourClock) { s.beginBatch(), s.endBatch(); }, 0},
        {"a single cell write alone", [](ClockStore& s, HourClock c) { s.write(c.id, 0, 0); }, 0},
        {"whole week", [](ClockStore& s, HourClock c) { s.setWholeWeek(c.id); }, 1},
        {"duplicate", [](ClockStore& s, HourClock c) { s.duplicateClock(c.id); }, 1},
        {"delete an unknown id", [](ClockStore& s, HourClock) { s.deleteClock(999); }, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StoreFixture f;
        const auto id = f.store.createClock("Hits", {block(3600)});
        // Drops any notice from creating the clock, so only the case's own change is counted.
        f.notices = 0;
        // The clock is passed by value, so a case can edit it freely and still read it after the
        // store has changed its list.
        c.change(f.store, *f.store.clock(id));
        EXPECT_EQ(f.notices, c.notices);
    }
}

TEST(ClockStore, AClockTheStoreDoesNotHoldIsNotSaved)
{
    StoreFixture f;
    f.store.createClock("Known", {});
    // The ghost carries a slot so that slots written without a clock would show up in the count
    // below.
    EXPECT_FALSE(f.store.save(HourClock{4711, "Ghost", {block(3600)}}));
    EXPECT_EQ(names(f.store), std::vector<QString>{"Known"});
    EXPECT_EQ(f.scalar("SELECT COUNT(*) FROM clock_slots"), 0);
    EXPECT_EQ(f.notices, 0);
}

TEST(ClockStore, AFailedClockInsertGivesNoClockAndBorrowsNoOtherRowsId)
{
    StoreFixture f;
    f.db.exec("INSERT INTO categories(name) VALUES('Pop')"); // the connection's last row id is now this one
    // With the insert refused, SQLite's last row id still belongs to the category; taking it for
    // the new clock's id would return a clock that was never stored.
    f.db.exec("CREATE TRIGGER refuse BEFORE INSERT ON clocks BEGIN SELECT RAISE(ABORT, 'refused'); END");
    testing::internal::CaptureStdout();
    EXPECT_EQ(f.store.createClock("Drive", {block(3600)}), std::nullopt);
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(f.store.clocks().empty());
    EXPECT_EQ(f.scalar("SELECT COUNT(*) FROM clock_slots"), 0);
    EXPECT_EQ(f.notices, 0);
}

TEST(ClockStore, AFailedMultiRowWriteRollsBackAndShowsWhatIsStored)
{
    StoreFixture f;
    const auto id = f.store.createClock("Hits", {block(3600)});
    // Gives the clearing of the week a stored cell to delete, on a day the trigger does not watch.
    f.store.write(id, 0, 12);
    f.db.exec("CREATE TRIGGER noon BEFORE INSERT ON schedule WHEN NEW.hour = 12 AND NEW.day = 1 "
              "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    // Position 1 is the second slot, so a save with two slots fails after its first has gone in.
    f.db.exec("CREATE TRIGGER slots BEFORE INSERT ON clock_slots WHEN NEW.position = 1 "
              "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    f.notices = 0;
    testing::internal::CaptureStdout();

    f.store.setWholeWeek(std::nullopt); // deletes pass the trigger; the week is one transaction anyway
    f.store.setDay(id, 1);              // fails at 12:00 and takes the first twelve hours back with it
    HourClock edited = *f.store.clock(id);
    edited.slots = {block(1800), block(3600)};
    EXPECT_FALSE(f.store.save(edited));
    testing::internal::GetCapturedStdout();

    EXPECT_EQ(f.scalar("SELECT COUNT(*) FROM schedule"), 0);
    EXPECT_TRUE(f.store.schedule().empty());
    EXPECT_EQ(f.store.clock(id)->slots, std::vector<ClockSlot>{block(3600)});
    // 3600 and not 1800: the old slot is back and the first new one is gone.
    EXPECT_EQ(f.scalar("SELECT until_seconds FROM clock_slots"), 3600);
    EXPECT_EQ(f.notices, 1); // only the week that was stored
}

TEST(ClockStore, ManyCellWritesAnswerForEachCellAsSingleWritesWould)
{
    // Monday 00:00-05:00: set, set, set (refused by the case's trigger), clear a stored
    // cell, set, and a clock that does not exist (refused by the foreign key).
    struct Case {
        const char* what;
        const char* trigger;
        // SQLite refuses a BEGIN inside an open transaction, so the bulk write has to manage
        // within the caller's.
        bool callerTransaction;
        // One answer per cell, in the order written. Even when a refusal rolls back everything,
        // the cells before it must end up stored.
        std::vector<bool> stored;
    };
    const Case cases[] = {
        {"nothing refused but the unknown clock", nullptr, false, {true, true, true, true, true, false}},
        {"a cell whose statement is refused",
         "RAISE(ABORT, 'refused')",
         false,
         {true, true, false, true, true, false}},
        {"a refusal that takes the whole transaction back",
         "RAISE(ROLLBACK, 'refused')",
         false,
         {true, true, false, true, true, false}},
        {"inside a transaction the caller opened",
         "RAISE(ABORT, 'refused')",
         true,
         {true, true, false, true, true, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<bool> answers[2];
        std::vector<int64_t> rows[2];
        // Round 0 writes cell by cell and serves as the reference, round 1 writes the same cells
        // in bulk, each on its own database.
        for (int bulk = 0; bulk < 2; ++bulk) {
            StoreFixture f;
            const int64_t a = *f.store.createClock("A", {block(3600)});
            // Stored before the trigger exists, so that the fourth write has a cell to clear.
            f.store.write(a, 0, 3);
            if (c.trigger)
                f.db.exec(QString("CREATE TRIGGER refuse BEFORE INSERT ON schedule WHEN NEW.day = 0 AND "
                                  "NEW.hour = 2 BEGIN SELECT %1; END")
                              .arg(c.trigger));
            f.notices = 0;
            const std::vector<ClockStore::CellWrite> cells = {
                {a, 0, 0}, {a, 0, 1}, {a, 0, 2}, {std::nullopt, 0, 3}, {a, 0, 4}, {a + 100, 0, 5}};
            testing::internal::CaptureStdout();
            if (c.callerTransaction)
                f.db.exec("BEGIN;");
            if (bulk) {
                answers[bulk] = f.store.writeEach(cells);
            } else {
                for (const auto& cell : cells)
                    answers[bulk].push_back(f.store.write(cell.clockID, cell.day, cell.hour));
            }
            if (c.callerTransaction)
                f.db.exec("COMMIT;");
            testing::internal::GetCapturedStdout();
            // Keys are day * 24 + hour, so with hour 2 refused and hour 3 cleared the rows are 0,
            // 1 and 4.
            rows[bulk] = f.db.query("SELECT day * 24 + hour FROM schedule ORDER BY 1", {},
                                    [](const DBRow& r) { return r.int64(0); });
            std::vector<int64_t> shown;
            for (const auto& [key, clock] : f.store.schedule())
                shown.push_back(key);
            // Sorted so that the comparison does not depend on the order in which the schedule is
            // walked.
            std::sort(shown.begin(), shown.end());
            EXPECT_EQ(shown, rows[bulk]); // the store shows what the database holds
            EXPECT_EQ(f.notices, 0);
        }
        EXPECT_EQ(answers[1], c.stored);
        EXPECT_EQ(answers[1], answers[0]);
        EXPECT_EQ(rows[1], rows[0]);
    }
}

TEST(ClockStore, DeletingRemovesSlotsAndCellsAndEverythingGoesAtOnce)
{
    StoreFixture f;
    const auto a = f.store.createClock("A", {block(3600)});
    const auto b = f.store.createClock("B", {block(3600)});
    // Each day fills 24 cells, so 24 of 48 must remain once the first clock is deleted.
    f.store.setDay(a, 0);
    f.store.setDay(b, 1);
    f.store.deleteClock(*a);
    EXPECT_EQ(f.store.clock(a), nullptr);
    EXPECT_EQ(f.store.schedule().size(), 24u);
    EXPECT_EQ(f.scalar("SELECT COUNT(*) FROM schedule WHERE clock_id = " + QString::number(*a)), 0);
    EXPECT_EQ(f.scalar("SELECT COUNT(*) FROM clock_slots"), 1);
    EXPECT_EQ(f.store.clock(b)->name, "B"); // the index follows the shorter list

    f.store.deleteAllClocks();
    EXPECT_TRUE(f.store.clocks().empty());
    EXPECT_TRUE(f.store.schedule().empty());
    // Counts cannot be negative, so a sum of 0 means that all three tables are empty.
    EXPECT_EQ(f.scalar("SELECT COUNT(*) FROM clocks") + f.scalar("SELECT COUNT(*) FROM clock_slots") +
                  f.scalar("SELECT COUNT(*) FROM schedule"),
              0);
    EXPECT_EQ(f.store.duplicateClock(*b), std::nullopt);
}

TEST(ClockStore, TheClockForAMomentKeysOnTheLocalWeekdayAndHour)
{
    test::ScopedTimeZone berlin("Europe/Berlin");
    StoreFixture f;
    const auto id = f.store.createClock("Any", {});
    struct Case {
        const char* what;
        double at;
        // Weekday * 24 + hour with Monday as 0, so Sunday 23:30 gives 6 * 24 + 23 = 167. In spring
        // 01:59 is followed by 03:00, which skips key 146; in autumn 02:30 comes twice and gives
        // 146 both times.
        int key;
    };
    const Case cases[] = {
        {"Sunday 23:30", utc(2024, 3, 24, 22, 30), 6 * 24 + 23},
        {"Monday 00:10", utc(2024, 3, 24, 23, 10), 0},
        {"Sunday 01:59 before spring", utc(2024, 3, 31, 0, 59), 6 * 24 + 1},
        {"Sunday 03:00 right after", utc(2024, 3, 31, 1, 0), 6 * 24 + 3},
        {"first 02:30 of autumn", utc(2024, 10, 27, 0, 30), 6 * 24 + 2},
        {"second 02:30 of autumn", utc(2024, 10, 27, 1, 30), 6 * 24 + 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ClockStore::scheduleKey(c.at), c.key);
        f.store.write(id, c.key / 24, c.key % 24);
        EXPECT_EQ(f.store.clockFor(c.at), f.store.clock(id));
        // Clearing the cell again matters for the two autumn moments, which share a key: the
        // second must not pass on the first one's write.
        f.store.write(std::nullopt, c.key / 24, c.key % 24);
        EXPECT_EQ(f.store.clockFor(c.at), nullptr);
    }

    // A stored cell that names no clock gives no clock for its hour.
    f.db.exec("PRAGMA foreign_keys = OFF");
    // Enforcement is off just for this insert, as the foreign key would refuse clock 999.
    f.db.exec("INSERT INTO schedule(day, hour, clock_id) VALUES(0, 0, 999)");
    f.db.exec("PRAGMA foreign_keys = ON");
    f.store.reload();
    // The dangling cell stays in the schedule; it is the lookup of its clock that comes back
    // empty.
    EXPECT_EQ(f.store.schedule().at(0), 999);
    EXPECT_EQ(f.store.clockFor(utc(2024, 3, 24, 23, 10)), nullptr);
}
