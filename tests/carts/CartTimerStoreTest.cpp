// The auto-fire timers on the simulated clock, in a fixed time zone.
#include "CartFixture.h"

#include "carts/CartTimerStore.h"
#include "core/JSONStore.h"
#include "support/ScopedTimeZone.h"

#include <QFile>
#include <QJsonArray>
#include <QSignalSpy>

namespace quorvane::test {
namespace {

// Pad 2 holds a 0.2 s clip, and the timers made by timer() point at it. The store is given the
// bank and the engine, so it is built after them and destroyed before them.
class Timers : public CartTest {
protected:
    void SetUp() override
    {
        CartTest::SetUp();
        bank->assign(2, cartFile("ID", 0.2));
        store = std::make_unique<CartTimerStore>(*bank, *engine);
    }
    void TearDown() override
    {
        store.reset();
        CartTest::TearDown();
    }

    /// 2026-12-14 (a Monday) at the given local time; Berlin is UTC+1 in December.
    static Date at(int hour, int minute, int second = 0, int day = 14)
    {
        // utc() reads the local time as if it were UTC, and taking off one hour gives the real
        // moment: at(0, 0, 0, 15) is 23:00 UTC on the 14th. The fixed offset does not hold in
        // summer time.
        return utc(2026, 12, day, hour, minute, second) - 3600;
    }

    static CartTimer timer(CartTimer::Mode mode, std::vector<int> minutes, int interval, int from, int to)
    {
        CartTimer t;
        t.slot = 2;
        t.mode = mode;
        t.minutes = std::move(minutes);
        t.interval = interval;
        t.fromHour = from;
        t.toHour = to;
        return t;
    }

    /// Runs the check once at `t`; true when it fired.
    bool fires(Date t)
    {
        clock.set(t);
        QSignalSpy fired(store.get(), &CartTimerStore::lastEventChanged);
        store->check();
        bank->stopAll();
        return fired.count() > 0;
    }

    // As a member it is in place before SetUp() runs and outlives TearDown(), so the store never
    // works in another zone.
    ScopedTimeZone zone{"Europe/Berlin"};
    std::unique_ptr<CartTimerStore> store;
};

TEST_F(Timers, RulesAndWindowsChooseTheMinutes)
{
    using Mode = CartTimer::Mode;
    // Mode::every counts minutes from local midnight: 23:55 is minute 1435 = 205 × 7 and fires,
    // then the count starts again, so 00:00 fires while 00:02, seven minutes after 23:55, does
    // not. A window includes the whole of its last hour: 22 to 2 still fires at 02:00, and 6 to 6
    // covers 06:00 to 06:59.
    const struct {
        const char* what;
        CartTimer timer;
        std::vector<std::pair<Date, bool>> moments;
    } cases[] = {
        {"every 7 starts again at midnight",
         timer(Mode::every, {}, 7, 0, 23),
         {{at(23, 55), true}, {at(0, 0, 0, 15), true}, {at(0, 2, 0, 15), false}, {at(0, 7, 0, 15), true}}},
        {"window 22 to 2 wraps",
         timer(Mode::minutes, {0}, 30, 22, 2),
         {{at(23, 0), true}, {at(1, 0), true}, {at(2, 0), true}, {at(3, 0), false}, {at(12, 0), false}}},
        {"window 6 to 6 is one hour",
         timer(Mode::minutes, {0, 30}, 30, 6, 6),
         {{at(6, 0), true}, {at(6, 30), true}, {at(5, 30), false}, {at(7, 0), false}}},
        {"interval 0 never fires", timer(Mode::every, {}, 0, 0, 23), {{at(0, 0), false}, {at(10, 0), false}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        store->setTimers({c.timer});
        // The moments need not ascend: in the second case 23:00 is followed by 01:00 of the same
        // date, and that earlier minute must still fire.
        for (const auto& [t, expected] : c.moments)
            EXPECT_EQ(fires(t), expected) << toDateTime(t).toString().toStdString();
    }
}

TEST_F(Timers, FiresOncePerMinuteAndLeavesAPlayingPadAlone)
{
    store->setTimers({timer(CartTimer::Mode::minutes, {0, 30}, 30, 0, 23)});
    QSignalSpy fired(store.get(), &CartTimerStore::lastEventChanged);
    // This makes 3600 checks, one for each second. Only the minutes 10:00 and 10:30 may fire, once
    // each.
    for (Date t = at(10, 0); t < at(11, 0); t += 1) {
        clock.set(t);
        store->check();
        bank->stopAll();
    }
    EXPECT_EQ(fired.count(), 2);

    // Due while the pad still plays from before: no stop, no restart, but the event is noted.
    store->setTimers({timer(CartTimer::Mode::minutes, {15}, 30, 0, 23)});
    clock.set(at(9, 14, 59));
    bank->trigger(2);
    play(2);
    clock.set(at(9, 15));
    store->check();
    EXPECT_TRUE(bank->cart(2).isPlaying);
    EXPECT_NEAR(play()[1].back(), 0.25f, 1e-3) << "the pad plays on";
    EXPECT_EQ(store->lastEvent(), "Fired pad 3 at 09:15");
}

TEST_F(Timers, AutoOnlyTimersWaitForAutoWithoutBeingMarked)
{
    CartTimer t = timer(CartTimer::Mode::minutes, {0}, 30, 0, 23);
    t.onlyInAuto = true;
    store->setTimers({t});
    EXPECT_FALSE(fires(at(10, 0, 20)));
    EXPECT_EQ(store->describe(t).text, "Waiting: the station is in MANUAL (this timer is AUTO-only)");
    engine->setMode(PlayoutEngine::Mode::automatic);
    // This is still the minute of the refused check. Had that one marked 10:00 as done, nothing
    // could fire here; the check one second later shows that a real firing does mark it.
    EXPECT_TRUE(fires(at(10, 0, 41)));
    EXPECT_FALSE(fires(at(10, 0, 42)));
}

TEST_F(Timers, DescribeAndNextFireSayWhatTheTimerWillDo)
{
    using Mode = CartTimer::Mode;
    clock.set(at(10, 14, 30));
    CartTimer quarter = timer(Mode::minutes, {15}, 30, 0, 23);
    EXPECT_EQ(store->nextFire(quarter), at(10, 15));
    EXPECT_EQ(store->describe(quarter).text, "Next: 10:15");
    EXPECT_TRUE(store->describe(quarter).ok);
    // At 10:15 exactly the answer is already 11:15, so the next firing is strictly later than the
    // present moment.
    clock.set(at(10, 15));
    EXPECT_EQ(store->describe(quarter).text, "Next: 11:15");

    // Each copy spoils one thing: the timer's own switch, a pad with no audio, or a slot outside
    // the bank, which has to be reported as empty too.
    CartTimer off = quarter;
    off.enabled = false;
    CartTimer empty = quarter;
    empty.slot = 3;
    CartTimer outside = quarter;
    outside.slot = 144;
    const struct {
        CartTimer timer;
        const char* text;
    } cases[] = {
        {off, "This timer is off"},
        {empty, "The pad is empty — load or record audio first"},
        {outside, "The pad is empty — load or record audio first"},
        {timer(Mode::minutes, {}, 30, 0, 23), "Type the minutes, e.g. 0, 15, 30, 45"},
        {timer(Mode::every, {}, 0, 0, 23), "No time in the chosen hours"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(store->describe(c.timer).text, QString::fromUtf8(c.text));
        EXPECT_FALSE(store->describe(c.timer).ok);
    }

    store->setTimers({quarter});
    store->setEnabled(false);
    EXPECT_EQ(store->describe(quarter).text, "All timers are off (TIMERS OFF)");
    EXPECT_FALSE(fires(at(11, 15)));
}

TEST_F(Timers, NextFireFollowsTheClockChanges)
{
    using Mode = CartTimer::Mode;
    // Berlin springs forward at 01:00 UTC on 29 March 2026 (02:00 becomes 03:00) and falls
    // back at 01:00 UTC on 25 October (03:00 becomes 02:00).
    const struct {
        // In local time, 02:30 does not exist on the spring day, so from 01:45 the next firing is
        // 03:30, which is 01:30 UTC. In autumn 02:30 comes at 00:30 UTC and again at 01:30 UTC,
        // and both count. The 90-minute rule goes by the wall clock: 12:00 is minute 720 = 8 × 90,
        // though 780 minutes have passed since midnight.
        const char* what;
        CartTimer timer;
        Date from, next;
    } cases[] = {
        {"the hour that is skipped", timer(Mode::minutes, {30}, 30, 0, 23), utc(2026, 3, 29, 0, 45),
         utc(2026, 3, 29, 1, 30)},
        {"summer time, hours later", timer(Mode::minutes, {5}, 30, 9, 9), utc(2026, 3, 28, 20, 0),
         utc(2026, 3, 29, 7, 5)},
        {"the hour that comes twice, first", timer(Mode::minutes, {30}, 30, 2, 2), utc(2026, 10, 24, 23, 50),
         utc(2026, 10, 25, 0, 30)},
        {"the hour that comes twice, again", timer(Mode::minutes, {30}, 30, 2, 2), utc(2026, 10, 25, 0, 40),
         utc(2026, 10, 25, 1, 30)},
        {"winter time, every 90 minutes from midnight", timer(Mode::every, {}, 90, 12, 12),
         utc(2026, 10, 24, 22, 0), utc(2026, 10, 25, 11, 0)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        clock.set(c.from);
        EXPECT_EQ(store->nextFire(c.timer), c.next);
    }
}

TEST_F(Timers, TimersAndTheSwitchSurviveARestart)
{
    CartTimer every = timer(CartTimer::Mode::every, {}, 45, 6, 22);
    every.onlyInAuto = true;
    store->setTimers({every, timer(CartTimer::Mode::minutes, {0, 30}, 30, 0, 23)});
    store->setEnabled(false);
    // The new store is built and reads its data before the assignment destroys the old one, so the
    // setters must have saved already; a save in the destructor would come too late.
    store = std::make_unique<CartTimerStore>(*bank, *engine);
    ASSERT_EQ(store->timers().size(), 2u);
    EXPECT_EQ(store->timers()[0], every);
    EXPECT_FALSE(store->enabled());

    // One element that does not read (an unknown mode) and the whole file is ignored.
    QJsonArray list = JSONStore::load("cartTimers")->toArray();
    QJsonObject broken = list[1].toObject();
    broken["mode"] = "hourly";
    list[1] = broken;
    JSONStore::save(list, "cartTimers");
    // An integer 0 would convert to false, so this tells a strict type check from a plain
    // conversion.
    UserDefaults::standard().setValue("cartTimers.enabled", 0);
    store = std::make_unique<CartTimerStore>(*bank, *engine);
    EXPECT_TRUE(store->timers().empty());
    EXPECT_TRUE(store->enabled()) << "a switch that is not a Boolean reads as on";
}

} // namespace
} // namespace quorvane::test
