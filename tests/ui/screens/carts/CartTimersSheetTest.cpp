// The cart timers sheet on a whole station: its rows edit the timer store's list in place,
// and what they write is read back from the "cartTimers" file.
#include "ScreenStation.h"
#include "Screenshots.h"

#include "carts/CartBank.h"
#include "carts/CartTimerStore.h"
#include "core/JSONStore.h"
#include "playout/PlayoutEngine.h"
#include "support/TestSignals.h"
#include "ui/screens/carts/CartTimerRow.h"
#include "ui/screens/carts/CartOptionsSheet.h"
#include "ui/screens/carts/CartTimersSheet.h"
#include "ui/screens/onair/CartWallView.h"
#include "ui/screens/onair/OnAirView.h"
#include "ui/toolkit/DAWButton.h"
#include "ui/toolkit/Rack.h"
#include "ui/toolkit/RackTheme.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace quorvane {
namespace {

using Minutes = std::vector<int>;

// The result is a new list, sorted and without repeats, or nullopt when there is nothing to store.
// Each run of digits is judged by itself, so one bad number does not discard its neighbours.
TEST(ApplyMinutes, ReadsRunsOfDigitsAsCleanMinutes)
{
    const Minutes stored{3};
    struct Case {
        const char* text;
        // nullopt covers two cases: no run gave a minute from 0 to 59, or the cleaned list equals
        // what is stored. "3, 3" is the second case, since it shrinks to {3}, the value of stored.
        std::optional<Minutes> written;
    };
    // Whatever is not a digit separates, so "7.5" gives 7 and 5, sorted to {5, 7}, and the minus
    // in "-5" is lost. In "59 60" the 60 is dropped, not clamped. A run too long for an int must
    // be dropped too, not wrapped into range.
    const Case cases[] = {
        {"45, 0, 15, 30, 15", Minutes{0, 15, 30, 45}},
        {"0;15 30/45", Minutes{0, 15, 30, 45}},
        {"7.5", Minutes{5, 7}},
        {"-5", Minutes{5}},
        {"59 60", Minutes{59}},
        {"60, 75", std::nullopt},
        {"", std::nullopt},
        {"every", std::nullopt},
        {"3, 3", std::nullopt},
        // Arabic-Indic 1 and 5: a number to Unicode, no decimal to us.
        {"\u0661\u0665, 20", Minutes{20}},
        {"1234567890123456789012345 10", Minutes{10}},
        {"\u00B2 8", Minutes{8}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(applyMinutes(QString::fromUtf8(c.text), stored), c.written);
    }
}

// Sheets are locals of each test body, so they are gone before the fixture's station and the
// stores they refer to are destroyed.
class CartTimersSheetTest : public ::testing::Test {
protected:
    // This is the same store object that the sheet gets through station.stores(), so a change made
    // here reaches an open sheet and an edit in the sheet can be read here.
    CartTimerStore& timers() { return station.stores().cartTimers; }
    CartBank& bank() { return station.stores().carts; }

    // focus is a zero-based slot, and nullopt lists the timers of the whole wall. The sheet is
    // shown because the tests depend on visibility, keyboard focus and clicks.
    std::unique_ptr<CartTimersSheet> sheet(std::optional<int> focus)
    {
        auto made = std::make_unique<CartTimersSheet>(station.stores(), focus, [this] { ++closes; });
        made->show();
        return made;
    }
    /// Loads a short tone onto the pad under `name`.
    void load(int slot, const QString& name)
    {
        const QString path = station.folder().path(name + QStringLiteral(".wav"));
        // A failed ASSERT returns from load() alone. The calling test runs on with an empty pad,
        // so look for this failure first when later checks fail too.
        ASSERT_TRUE(test::writeWav(path, {test::signals::sine(440, 2, 44100)}, 44100));
        ASSERT_TRUE(bank().assign(slot, path));
    }
    // Fields not set here keep CartTimer's own defaults. The slot counts from zero, so timer(13)
    // belongs to the pad labelled 14.
    CartTimer timer(int slot, Minutes minutes = {15})
    {
        CartTimer t;
        t.slot = slot;
        t.minutes = std::move(minutes);
        return t;
    }
    /// The timers in the settings file, each as its JSON object.
    QJsonArray stored()
    {
        // A missing file becomes a null value and then an empty array. Calling at(0) on that gives
        // an undefined value, so a test sees a wrong list and fails without crashing.
        return JSONStore::load(QStringLiteral("cartTimers")).value_or(QJsonValue()).toArray();
    }
    // The order is kept as written, so comparing with a Minutes also checks that the file holds
    // the sorted form.
    static Minutes minutesOf(const QJsonValue& timer)
    {
        Minutes list;
        for (const QJsonValue& m : timer.toObject().value("minutes").toArray())
            list.push_back(m.toInt());
        return list;
    }
    static QColor ink(const QLabel* label) { return label->palette().color(QPalette::WindowText); }

    test::ScreenStation station;
    int closes = 0;
};

TEST_F(CartTimersSheetTest, TypingKeepsTheFieldWhileTheFileFollowsEachCharacter)
{
    const auto s = sheet(4);
    s->addTimer();
    ASSERT_EQ(s->rows().size(), 1u);
    // The pointer is kept to prove below that storing an edit does not rebuild the row; a rebuilt
    // row would lose the focus and the cursor.
    CartTimerRow* row = s->rows().front();
    QLineEdit* field = row->findChild<QLineEdit*>("minutesField");
    EXPECT_EQ(field->text(), "0");
    // A widget gains keyboard focus only in the active window, and activation may arrive through
    // the event loop, hence the wait before typing.
    QApplication::setActiveWindow(s.get());
    field->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return field->hasFocus(); }));
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Backspace);
    // Nothing to read in an empty field: the stored minute stays.
    EXPECT_EQ(minutesOf(stored().at(0)), Minutes{0});

    const struct {
        char key;
        // The whole text is read again after each key. "0, 1" stores {0, 1}, and the 5 turns it
        // into "0, 15" and {0, 15}, so the passing 1 does not stay in the list.
        Minutes stored;
    } steps[] = {{'0', {0}}, {',', {0}}, {' ', {0}}, {'1', {0, 1}}, {'5', {0, 15}}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.key);
        QTest::keyClick(field, step.key);
        EXPECT_EQ(minutesOf(stored().at(0)), step.stored);
        ASSERT_EQ(s->rows().size(), 1u);
        EXPECT_EQ(s->rows().front(), row);
        EXPECT_TRUE(field->hasFocus());
        // The stored form must not be written back into the field during typing: cleaning "0," to
        // "0" would swallow the comma and the next digit would join the zero.
        EXPECT_EQ(field->cursorPosition(), field->text().size());
    }
    EXPECT_EQ(field->text(), "0, 15");
    // Return applies the field (the same list, so nothing changes) and presses Done, the
    // default key: everything is stored already.
    QTest::keyClick(field, Qt::Key_Return);
    // The extra parentheses keep the macro from splitting the braced list at its comma.
    EXPECT_EQ(minutesOf(stored().at(0)), (Minutes{0, 15}));
    EXPECT_EQ(closes, 1);

    // Opened again, the field shows the stored list in its clean form.
    timers().setTimers({[&] {
        // Copying the stored timer keeps its id and slot, so it still belongs to pad 5 on the
        // reopened sheet.
        CartTimer t = timers().timers().front();
        t.minutes = {0, 15, 30, 45};
        return t;
    }()});
    const auto again = sheet(4);
    EXPECT_EQ(again->rows().front()->findChild<QLineEdit*>("minutesField")->text(), "0, 15, 30, 45");
}

TEST_F(CartTimersSheetTest, AddTimerStoresItsDefaultsAtOnceAndDeleteRemovesOnlyThatTimer)
{
    // Timers of two other pads surround the focused one, to show that the sheet filters its rows
    // while the store keeps the full list.
    timers().setTimers({timer(3), timer(13, {5}), timer(20)});
    const auto s = sheet(13);
    EXPECT_EQ(s->findChild<QLabel*>("titleLabel")->text(), "AUTO-FIRE \u00B7 PAD 14 (PAGE 2)");
    ASSERT_EQ(s->rows().size(), 1u);
    EXPECT_FALSE(s->findChild<QLabel*>("emptyLabel")->isVisible());

    QTest::mouseClick(s->findChild<QPushButton*>("addButton"), Qt::LeftButton);
    // The new timer goes to the end of the store's list, so after three existing timers it is
    // found at index 3.
    ASSERT_EQ(stored().size(), 4);
    const QJsonObject added = stored().at(3).toObject();
    EXPECT_EQ(added.value("slot").toInt(), 13);
    EXPECT_TRUE(added.value("enabled").toBool());
    EXPECT_EQ(added.value("mode").toString(), "minutes");
    EXPECT_EQ(minutesOf(added), Minutes{0});
    EXPECT_EQ(added.value("interval").toInt(), 30);
    EXPECT_FALSE(added.value("onlyInAuto").toBool());
    EXPECT_EQ(added.value("fromHour").toInt(), 0);
    EXPECT_EQ(added.value("toHour").toInt(), 23);
    ASSERT_EQ(s->rows().size(), 2u);
    // Rows follow the store's order within the pad, which puts the added timer second.
    CartTimerRow* kept = s->rows().at(1);
    EXPECT_EQ(kept->findChild<QLineEdit*>("minutesField")->text(), "0");

    // The first of the pad's two timers goes, after its click has been handled.
    const QUuid gone = s->rows().front()->id();
    QTest::mouseClick(s->rows().front()->findChild<QPushButton*>("deleteButton"), Qt::LeftButton);
    // The count is still four right after the click: the row owns the button that is being
    // handled, so removal waits for the event loop, which the next line runs.
    EXPECT_EQ(timers().timers().size(), 4u);
    ASSERT_TRUE(QTest::qWaitFor([&] { return timers().timers().size() == 3u; }));
    // The id is compared because both timers share slot 13, so the slot could not tell which one
    // was removed.
    for (const QJsonValue& t : stored())
        EXPECT_NE(QUuid::fromString(t.toObject().value("id").toString()), gone);
    ASSERT_EQ(s->rows().size(), 1u);
    // The surviving row must be the same widget, not a new one built for the same timer.
    EXPECT_EQ(s->rows().front(), kept);

    QTest::mouseClick(s->findChild<QPushButton*>("doneButton"), Qt::LeftButton);
    EXPECT_EQ(closes, 1);
    // Escape is no way out.
    QTest::keyClick(s.get(), Qt::Key_Escape);
    EXPECT_EQ(closes, 1);
    // Done does no more than call the callback, which here just counts. Hiding and deleting the
    // sheet is left to whoever opened it.
    EXPECT_TRUE(s->isVisible());
}

TEST_F(CartTimersSheetTest, WithoutAFocusEveryTimerIsListedInOrderAndNoneCanBeAdded)
{
    {
        const auto empty = sheet(std::nullopt);
        EXPECT_EQ(empty->findChild<QLabel*>("titleLabel")->text(), "CART TIMERS");
        // Without a focused pad a new timer would have no slot to go to, so the button is not
        // created at all, rather than hidden.
        EXPECT_EQ(empty->findChild<QPushButton*>("addButton"), nullptr);
        EXPECT_TRUE(empty->findChild<QLabel*>("emptyLabel")->isVisible());
        EXPECT_EQ(empty->findChild<QLabel*>("emptyLabel")->text(), "No timers yet.");
    }
    // The slots are out of order and 20 occurs twice, so sorting or merging by pad would break the
    // id comparison below.
    timers().setTimers({timer(20), timer(3), timer(20)});
    const auto s = sheet(std::nullopt);
    ASSERT_EQ(s->rows().size(), 3u);
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(s->rows()[i]->id(), timers().timers()[i].id);
    EXPECT_EQ(s->rows()[1]->findChild<QLabel*>("padLabel")->text(), "PAD 4");
    EXPECT_EQ(s->rows()[1]->findChild<QLabel*>("nameLabel")->text(), "(empty pad)");
    EXPECT_FALSE(s->findChild<QLabel*>("emptyLabel")->isVisible());
}

TEST_F(CartTimersSheetTest, TheExplanationNamesTheLastFiring)
{
    load(0, QStringLiteral("Station ID"));
    timers().setTimers({timer(0, {1})});
    const auto s = sheet(0);
    EXPECT_EQ(
        s->findChild<QLabel*>("explanationLabel")->text(),
        "Pads fire on their own at the times below. A pad that\u2019s already playing isn\u2019t restarted.");
    // The clock is set by hand, so check() has to be called by hand as well. 10:01 matches the
    // timer's single minute, 1, and the firing replaces the second sentence of the explanation.
    station.clock().set(test::ScreenStation::at(10, 1, 5));
    timers().check();
    EXPECT_EQ(s->findChild<QLabel*>("explanationLabel")->text(),
              "Pads fire on their own at the times below. Last: Fired pad 1 at 10:01");
}

TEST_F(CartTimersSheetTest, EachRowShowsItsStatusInGreenOnlyWhenItWillFire)
{
    load(0, QStringLiteral("Liner"));
    const SkinPalette& skin = Rack::current();
    struct Case {
        const char* name;
        std::function<void(CartTimer&)> set;
        bool master;
        PlayoutEngine::Mode mode;
        QString status;
    };
    const auto manual = PlayoutEngine::Mode::manual;
    const auto automatic = PlayoutEngine::Mode::automatic;
    // Pad 0 alone is loaded, so moving the timer to slot 1 makes its pad empty. Intervals count
    // from midnight: 10:02 is minute 602, or 86 times 7. With hours 22 to 2 the range wraps past
    // midnight, and the next match is 22:15.
    const Case cases[] = {
        {"due", [](CartTimer&) {}, true, manual, "Next: 10:15"},
        {"master off", [](CartTimer&) {}, false, manual, "All timers are off (TIMERS OFF)"},
        {"timer off", [](CartTimer& t) { t.enabled = false; }, true, manual, "This timer is off"},
        {"empty pad", [](CartTimer& t) { t.slot = 1; }, true, manual,
         "The pad is empty \u2014 load or record audio first"},
        {"auto only in manual", [](CartTimer& t) { t.onlyInAuto = true; }, true, manual,
         "Waiting: the station is in MANUAL (this timer is AUTO-only)"},
        {"auto only in auto", [](CartTimer& t) { t.onlyInAuto = true; }, true, automatic, "Next: 10:15"},
        {"no minutes", [](CartTimer& t) { t.minutes.clear(); }, true, manual,
         "Type the minutes, e.g. 0, 15, 30, 45"},
        {"across midnight", [](CartTimer& t) { t.fromHour = 22, t.toHour = 2; }, true, manual, "Next: 22:15"},
        {"every 7 min", [](CartTimer& t) { t.mode = CartTimer::Mode::every, t.interval = 7; }, true, manual,
         "Next: 10:02"},
        {"never", [](CartTimer& t) { t.mode = CartTimer::Mode::every, t.interval = 0; }, true, manual,
         "No time in the chosen hours"},
    };
    // One sheet stays open through all the cases, so each status also proves that the sheet
    // follows changes of mode, master switch and list.
    const auto s = sheet(std::nullopt);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        station.state().engine().setMode(c.mode);
        timers().setEnabled(c.master);
        CartTimer t = timer(0);
        c.set(t);
        timers().setTimers({t});
        ASSERT_EQ(s->rows().size(), 1u);
        const QLabel* status = s->rows().front()->findChild<QLabel*>("statusLabel");
        EXPECT_EQ(status->text(), c.status);
        // Green is tied to a known next time; each other status names something that holds the
        // timer back and is amber.
        EXPECT_EQ(ink(status), c.status.startsWith("Next: ") ? skin.green : skin.amber);
        EXPECT_EQ(s->findChild<DAWButton*>("masterKey")->text(), c.master ? "TIMERS ON" : "TIMERS OFF");
    }
    // The mode alone changes the AUTO-only status.
    CartTimer t = timer(0);
    t.onlyInAuto = true;
    timers().setTimers({t});
    // The last case left the station in manual with the master on, so this is a real change of
    // mode, made after the list was set.
    station.state().engine().setMode(automatic);
    EXPECT_EQ(s->rows().front()->findChild<QLabel*>("statusLabel")->text(), "Next: 10:15");
    // The master key flips the store's switch.
    QTest::mouseClick(s->findChild<DAWButton*>("masterKey"), Qt::LeftButton);
    EXPECT_FALSE(timers().enabled());
    EXPECT_EQ(s->rows().front()->findChild<QLabel*>("statusLabel")->text(),
              "All timers are off (TIMERS OFF)");
}

TEST_F(CartTimersSheetTest, TheRowsControlsWriteTheirFields)
{
    timers().setTimers({timer(2)});
    const auto s = sheet(2);
    CartTimerRow* row = s->rows().front();
    // The lambda returns a copy, so each call reads the store afresh and no reference is left
    // pointing into a list that an edit may replace.
    const auto only = [&] { return timers().timers().front(); };

    QTest::mouseClick(row->findChild<DAWButton*>("enableKey"), Qt::LeftButton);
    EXPECT_FALSE(only().enabled);
    EXPECT_EQ(row->findChild<DAWButton*>("enableKey")->text(), "OFF");
    EXPECT_FALSE(row->findChild<DAWButton*>("enableKey")->isOn());

    row->findChild<QComboBox*>("modePicker")->setCurrentIndex(1);
    EXPECT_EQ(only().mode, CartTimer::Mode::every);
    // Changing the mode keeps the minutes, so switching back would not lose them.
    EXPECT_EQ(only().minutes, Minutes{15});
    EXPECT_TRUE(row->findChild<QSpinBox*>("intervalBox")->isVisibleTo(row));
    EXPECT_FALSE(row->findChild<QLineEdit*>("minutesField")->isVisibleTo(row));
    EXPECT_EQ(row->findChild<QSpinBox*>("intervalBox")->text(), "every 30 min");
    // The box limits its value to 1 to 720 minutes: 0 is stored as 1, and 1000 below as 720.
    row->findChild<QSpinBox*>("intervalBox")->setValue(0);
    EXPECT_EQ(only().interval, 1);
    row->findChild<QSpinBox*>("intervalBox")->setValue(1000);
    EXPECT_EQ(only().interval, 720);

    // The index equals the hour. The end hour is included in full, so it reads 02:59 where the
    // start reads 22:00.
    row->findChild<QComboBox*>("fromHourPicker")->setCurrentIndex(22);
    row->findChild<QComboBox*>("toHourPicker")->setCurrentIndex(2);
    EXPECT_EQ(row->findChild<QComboBox*>("fromHourPicker")->currentText(), "22:00");
    EXPECT_EQ(row->findChild<QComboBox*>("toHourPicker")->currentText(), "02:59");
    row->findChild<QCheckBox*>("autoOnlySwitch")->click();
    const CartTimer t = only();
    EXPECT_EQ(std::make_tuple(t.fromHour, t.toHour, t.onlyInAuto), std::make_tuple(22, 2, true));
    EXPECT_EQ(stored().at(0).toObject().value("toHour").toInt(), 2);
    EXPECT_EQ(s->rows().front(), row);
}

TEST_F(CartTimersSheetTest, TestFiresThePadWhateverTheTimerSays)
{
    load(5, QStringLiteral("Sweeper"));
    CartTimer off = timer(5);
    off.enabled = false;
    // With the timer off, its hours limited to 3 and the master off below, three separate settings
    // forbid a scheduled firing. Test has to ignore them all.
    off.fromHour = off.toHour = 3;
    timers().setTimers({off, timer(200)});
    timers().setEnabled(false);
    const auto s = sheet(std::nullopt);
    QTest::mouseClick(s->rows().front()->findChild<QPushButton*>("testButton"), Qt::LeftButton);
    EXPECT_TRUE(bank().cart(5).isPlaying);
    // A second press on a playing pad stops it, so the button works as a toggle.
    QTest::mouseClick(s->rows().front()->findChild<QPushButton*>("testButton"), Qt::LeftButton);
    EXPECT_FALSE(bank().cart(5).isPlaying);

    // A slot outside the wall, from an edited file: the nearest pad's name, its own number,
    // and a Test that fires nothing.
    load(143, QStringLiteral("Closer"));
    // The master goes back on so that the status has the pad to report and not the switch.
    timers().setEnabled(true);
    CartTimerRow* outside = s->rows().at(1);
    EXPECT_EQ(outside->findChild<QLabel*>("padLabel")->text(), "PAD 201");
    EXPECT_EQ(outside->findChild<QLabel*>("nameLabel")->text(), "Closer");
    EXPECT_EQ(outside->findChild<QLabel*>("statusLabel")->text(),
              "The pad is empty \u2014 load or record audio first");
    QTest::mouseClick(outside->findChild<QPushButton*>("testButton"), Qt::LeftButton);
    // Pad 143 is loaded, so a Test that clamped slot 200 to the nearest pad would be heard here as
    // a playing cart.
    EXPECT_FALSE(bank().cart(143).isPlaying);
}

TEST_F(CartTimersSheetTest, TheCartWallOpensTheSheetsThatCloseThemselves)
{
    OnAirView onAir(station.stores());
    onAir.resize(1400, 800);
    onAir.show();
    auto* wall = onAir.findChild<CartWallView*>("cartWall");
    ASSERT_TRUE(wall);
    // -1 stands for no particular pad and must arrive at the sheet as nullopt, not as a slot.
    Q_EMIT wall->timersRequested(-1);
    Q_EMIT wall->timersRequested(7);
    Q_EMIT wall->optionsRequested(3);
    const auto sheets = onAir.findChildren<CartTimersSheet*>();
    ASSERT_EQ(sheets.size(), 2);
    EXPECT_EQ(sheets[0]->focusSlot(), std::nullopt);
    EXPECT_EQ(sheets[1]->focusSlot(), 7);
    EXPECT_TRUE(sheets[1]->isVisible());
    EXPECT_EQ(sheets[1]->windowModality(), Qt::WindowModal);
    const auto options = onAir.findChildren<CartOptionsSheet*>();
    ASSERT_EQ(options.size(), 1);
    EXPECT_EQ(options[0]->slot(), 3);

    // QPointer turns null when the sheet is deleted. Done hides it at once, but the deletion comes
    // later through the event loop, because the sheet's own button is still handling the click.
    QPointer<CartTimersSheet> closing = sheets[1];
    QTest::mouseClick(closing->findChild<QPushButton*>("doneButton"), Qt::LeftButton);
    EXPECT_FALSE(closing->isVisible());
    ASSERT_TRUE(QTest::qWaitFor([&] { return closing.isNull(); }));
    QPointer<CartOptionsSheet> cancelled = options[0];
    QTest::mouseClick(cancelled->findChild<QPushButton*>("cancelButton"), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return cancelled.isNull(); }));
    // The sheet opened without a focus is still there: closing one sheet leaves the others alone.
    EXPECT_EQ(onAir.findChildren<CartTimersSheet*>().size(), 1);
}

TEST_F(CartTimersSheetTest, Screenshot)
{
    if (!test::screenshotsWanted())
        GTEST_SKIP() << "pictures for make screenshots only";
    // The theme applies to the whole application, so it is set after the skip and leaves ordinary
    // runs untouched.
    RackTheme::apply(*qApp);
    load(13, QStringLiteral("Station ID"));
    CartTimer every = timer(13);
    every.mode = CartTimer::Mode::every;
    every.interval = 20;
    every.onlyInAuto = true;
    CartTimer night = timer(13, {0, 30});
    night.fromHour = 22;
    night.toHour = 2;
    CartTimer off = timer(13, {0, 15, 30, 45});
    off.enabled = false;
    // The list order is the row order in the picture: a range across midnight, an AUTO-only
    // interval and a disabled timer, all on pad 14.
    timers().setTimers({night, every, off});
    const auto s = sheet(13);
    test::expectScreenshot(*s, QStringLiteral("cart-timers"));
}

} // namespace
} // namespace quorvane
