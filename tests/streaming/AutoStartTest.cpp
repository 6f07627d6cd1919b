#include "core/AppPaths.h"
#include "scheduling/AutoDJ.h"
#include "streaming/AutoStart.h"
#include "core/Clock.h"
#include "scheduling/ClockStore.h"
#include "core/Database.h"
#include "FakeServers.h"
#include "library/LibraryStore.h"
#include "playout/NowPlayingCenter.h"
#include "streaming/StreamingHub.h"
#include "support/ScopedTimeZone.h"
#include "support/TempStation.h"
#include "scheduling/TimedEventStore.h"
#include "core/UserDefaults.h"

#include <QJsonArray>

#include <gtest/gtest.h>

#include <ctime>

using namespace quorvane;

namespace {
/// An engine that only remembers the mode it was switched to.
class ModeOnlyLink final : public PlayoutLink {
public:
    int autoSwitches = 0;
    bool mode = false;
    void installHooks(PlayoutHooks) override {}
    std::optional<std::pair<Track, Transition>> nextItem() override { return std::nullopt; }
    bool isAuto() const override { return mode; }
    void setAuto(bool on) override
    {
        mode = on;
        // Adds one for each switch to on, even when the mode is on already, and nothing for a
        // switch to off. Repeated firings can thus be counted while the mode stays true.
        autoSwitches += on;
    }
    bool isPlaying() const override { return false; }
    std::optional<Track> nowPlaying() const override { return std::nullopt; }
    double remaining() const override { return 0; }
    void setStatus(const QString&) override {}
    bool startTrack(const Track&, const Transition&) override { return false; }
    std::optional<Track> resumeSnapshot(double) override { return std::nullopt; }
};

/// Local time on 14 December 2026, a Monday, plus `day` days (TZ is UTC in these tests).
Date at(int day, int hour, int minute, int second = 0)
{
    return 1797206400.0 + day * 86400.0 + hour * 3600.0 + minute * 60.0 + second;
}

// Builds the stores, the Auto DJ and the hub on a fresh station with the time zone set to UTC.
// Tests arm an alarm, then move the clock and check it by hand, so nothing depends on the real
// time of day.
class AutoStartTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The old zone is kept for TearDown. The C library takes up a changed TZ only with tzset,
        // so both places call it.
        m_tz = qgetenv("TZ");
        qputenv("TZ", "UTC");
        tzset();
        db = std::make_unique<Database>(AppPaths::databasePath());
        library = std::make_unique<LibraryStore>(*db);
        clocks = std::make_unique<ClockStore>(*db);
        events = std::make_unique<TimedEventStore>(*db);
        dj = std::make_unique<AutoDJ>(*library, *clocks, *events, link, center);
        hub = std::make_unique<StreamingHub>(feed, center);
    }
    void TearDown() override
    {
        qputenv("TZ", m_tz);
        tzset();
    }
    // Sets days and minute before enabling, so the alarm is never on with half its settings. The
    // caller owns it, and it must go before the fixture's Auto DJ and hub. With no days given it
    // may fire on any day.
    std::unique_ptr<AutoStart> armed(int minute, QSet<int> days = {})
    {
        auto alarm = std::make_unique<AutoStart>(*dj, *hub);
        alarm->setWeekdays(days);
        alarm->setMinuteOfDay(minute);
        alarm->setEnabled(true);
        return alarm;
    }
    void checkAt(AutoStart& alarm, Date t)
    {
        clock.set(t);
        alarm.check();
    }

    // Members are destroyed in reverse order, so the hub and the Auto DJ go before the stores, the
    // stores before the database, and the station last. Keep this order when adding one.
    test::TempStation station;
    SimulatedClock clock{at(0, 5, 0)};
    ModeOnlyLink link;
    NowPlayingCenter center;
    test::ToneFeed feed;
    std::unique_ptr<Database> db;
    std::unique_ptr<LibraryStore> library;
    std::unique_ptr<ClockStore> clocks;
    std::unique_ptr<TimedEventStore> events;
    std::unique_ptr<AutoDJ> dj;
    std::unique_ptr<StreamingHub> hub;
    QByteArray m_tz;
};
} // namespace

TEST_F(AutoStartTest, FiresOnceInItsMinuteOnTheAllowedDays)
{
    // Weekdays count from Sunday as 1, so 2 to 6 are Monday to Friday; minute 360 is 06:00.
    auto alarm = armed(360, {2, 3, 4, 5, 6});
    EXPECT_EQ(alarm->timeText(), "06:00");
    EXPECT_EQ(alarm->time(), at(0, 6, 0));
    for (int day = 0; day < 7; ++day) { // Monday … Sunday
        SCOPED_TRACE(day);
        // The mode stays on after the first firing, so only the growth of the counter tells
        // whether this day fired.
        const int before = link.autoSwitches;
        // The four checks fall just before the minute, twice inside it and just after it. A total
        // of one shows that the second check inside the minute does not fire again.
        checkAt(*alarm, at(day, 5, 59, 58));
        checkAt(*alarm, at(day, 6, 0, 3));
        checkAt(*alarm, at(day, 6, 0, 58));
        checkAt(*alarm, at(day, 6, 1, 3));
        EXPECT_EQ(link.autoSwitches - before, day < 5 ? 1 : 0);
    }
    EXPECT_TRUE(link.mode);
    EXPECT_EQ(alarm->lastFired(), at(4, 6, 0, 3));
    // A restart inside the minute does not fire it again: the date is stored.
    clock.set(at(4, 6, 0, 30));
    // A new alarm shares no memory with the first and knows of Friday's firing only from the
    // defaults. The count stays at five, one for each day from Monday to Friday.
    AutoStart again(*dj, *hub);
    again.check();
    EXPECT_EQ(link.autoSwitches, 5);
    EXPECT_EQ(UserDefaults::standard().value("autoStart.firedOn").toString(), "2026-12-18");
}

TEST_F(AutoStartTest, MovingTheTimeLaterReArmsAndStartNowRecordsNothing)
{
    auto alarm = armed(360);
    checkAt(*alarm, at(0, 6, 0, 3));
    EXPECT_EQ(link.autoSwitches, 1);
    clock.set(at(0, 6, 10));
    alarm->setMinuteOfDay(300); // 05:00 has passed: the record of today stays
    EXPECT_EQ(UserDefaults::standard().value("autoStart.firedOn").toString(), "2026-12-14");
    alarm->setMinuteOfDay(450); // 07:30 lies ahead: fires again today
    EXPECT_EQ(UserDefaults::standard().value("autoStart.firedOn").toString(), "");
    checkAt(*alarm, at(0, 7, 30, 1));
    EXPECT_EQ(link.autoSwitches, 2);

    clock.set(at(1, 7, 25));
    // Five minutes early on Tuesday, a start by hand switches to AUTO but does not use up the day,
    // so the check at 07:30 still fires and the count goes from 3 to 4.
    alarm->fireNow(); // Start Now
    EXPECT_EQ(link.autoSwitches, 3);
    checkAt(*alarm, at(1, 7, 30, 4));
    EXPECT_EQ(link.autoSwitches, 4);
}

TEST_F(AutoStartTest, ConnectsOnlyTheFirstServerAndOnlyOnce)
{
    {
        auto alarm = armed(360);
        alarm->fireNow(); // no servers: AUTO only
        EXPECT_EQ(link.autoSwitches, 1);
        EXPECT_TRUE(hub->states().empty());
    }
    StreamingConfig c;
    for (int i = 0; i < 3; ++i) {
        AudioServer s;
        s.port = 9; // nothing listens: the client only retries
        c.servers.push_back(s);
    }
    hub->setConfig(c);
    auto alarm = armed(360);
    alarm->fireNow();
    EXPECT_TRUE(hub->hasClient(c.servers[0].id));
    EXPECT_FALSE(hub->hasClient(c.servers[1].id));
    EXPECT_FALSE(hub->hasClient(c.servers[2].id));
    const auto statesBefore = hub->states();
    alarm->fireNow();
    EXPECT_EQ(hub->states(), statesBefore);
    alarm->setAlsoStream(false);
    // The client of the earlier start has to go first, or the last check could not tell whether
    // this start connected again.
    hub->disconnect(c.servers[0].id);
    alarm->fireNow();
    EXPECT_FALSE(hub->hasClient(c.servers[0].id));
}

TEST_F(AutoStartTest, StoredValuesOfTheWrongTypeReadAsDefaults)
{
    UserDefaults& d = UserDefaults::standard();
    // The text is not parsed as a time: the minute reads as the default 360, not as 390.
    d.setValue("autoStart.minute", QString("06:30"));
    // One entry of the wrong type discards the whole list, the valid 2 included.
    d.setValue("autoStart.weekdays", QJsonArray{2, "Tuesday"});
    d.setValue("autoStart.stream", 1);
    AutoStart alarm(*dj, *hub);
    EXPECT_EQ(alarm.minuteOfDay(), 360);
    EXPECT_TRUE(alarm.weekdays().isEmpty());
    EXPECT_TRUE(alarm.alsoStream());
    EXPECT_FALSE(alarm.enabled());
    alarm.setWeekdays({7, 1, 3});
    // A set has no order, so the days are stored sorted and the same choice gives the same array.
    EXPECT_EQ(d.value("autoStart.weekdays").toArray(), (QJsonArray{1, 3, 7}));
    alarm.setMinuteOfDay(0);
    EXPECT_EQ(alarm.timeText(), "00:00");
    // Only hour and minute count: 23:59:30 becomes 23 * 60 + 59 = 1439, the last minute of a day.
    alarm.setTime(at(0, 23, 59, 30));
    EXPECT_EQ(alarm.timeText(), "23:59");
    EXPECT_EQ(d.value("autoStart.minute").toInt(), 1439);
}

TEST_F(AutoStartTest, AStartInTheSkippedSpringHourMovesForwardByTheGap)
{
    // Replaces the fixture's UTC for this test, as the cases need a zone with daylight saving.
    test::ScopedTimeZone berlin("Europe/Berlin");
    AutoStart alarm(*dj, *hub);
    const struct {
        const char* day;
        Date clock; // some moment of that local day
        int minute;
        Date expected;
    } cases[] = {
        {"the day before: 02:30 CET", test::utc(2027, 3, 27, 9), 150, test::utc(2027, 3, 27, 1, 30)},
        {"spring: 02:30 is skipped, so 03:30 CEST", test::utc(2027, 3, 28, 9), 150,
         test::utc(2027, 3, 28, 1, 30)},
        {"spring: 03:00 stands", test::utc(2027, 3, 28, 9), 180, test::utc(2027, 3, 28, 1, 0)},
        {"autumn: 02:30 twice, the first pass (CEST)", test::utc(2026, 10, 25, 9), 150,
         test::utc(2026, 10, 25, 0, 30)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.day);
        // The clock only picks the local day. It stands at 09:00 UTC, later than each expected
        // start, so the time given is that day's even when it has passed. Minute 150 on 28 March
        // falls in the gap from 02:00 to 03:00 and moves to 03:30 CEST, which is 01:30 UTC.
        clock.set(c.clock);
        alarm.setMinuteOfDay(c.minute);
        EXPECT_EQ(alarm.time(), c.expected);
    }
}
