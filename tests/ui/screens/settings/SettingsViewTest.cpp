/*
 * Checks the SETUP screen and its panels against a ScreenStation: what they show at first, what a
 * click or an edit stores, and how they follow changes made elsewhere. Panels are built alone
 * where that is enough, and inside a ContentView where layout or the rebuilding of the window
 * matters. Edits are read back from the settings or from the object behind the panel, and some
 * tests also go the other way and change that object to see the panel follow. Time comes from the
 * station's own clock, which the alarm tests set by hand before they build a panel or call
 * check(). Work that is queued, such as imports and a switch of tab or skin, is waited for with a
 * time limit.
 */
#include "ScreenStation.h"
#include "Screenshots.h"
#include "core/AppPaths.h"
#include "core/Database.h"
#include "core/StationDefaults.h"
#include "library/LibraryStore.h"
#include "scheduling/AutoDJ.h"
#include "playout/PlayoutEngine.h"
#include "streaming/AutoStart.h"
#include "streaming/StreamingHub.h"
#include "support/DemoAudioSet.h"
#include "support/ScopedTimeZone.h"
#include "ui/screens/ContentView.h"
#include "ui/screens/settings/AppearanceSettingsPanel.h"
#include "ui/screens/settings/AutoStartPanel.h"
#include "ui/screens/settings/ControlSurfacePanel.h"
#include "ui/screens/settings/DatabasePanel.h"
#include "ui/screens/settings/OutputPanel.h"
#include "ui/screens/settings/SettingsView.h"
#include "ui/screens/settings/SilencePanel.h"
#include "ui/screens/settings/SkinRow.h"
#include "ui/screens/settings/SkinSwatch.h"
#include "ui/screens/shell/AppTab.h"
#include "ui/toolkit/DAWButton.h"
#include "ui/toolkit/PanelColumn.h"
#include "ui/toolkit/Rack.h"
#include "ui/toolkit/RackTheme.h"
#include "ui/toolkit/RackTabBar.h"

#include <QApplication>
#include <QCheckBox>
#include <QFileInfo>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QTest>
#include <QTimeEdit>

#include <gtest/gtest.h>

namespace quorvane {

// Gives the tests the Database inside an AppState. It stands outside the unnamed namespace because
// a type in there is a different one, which a friend declaration in another file could not name.
struct AppStateTestAccess {
    static Database& db(const AppState& state) { return state.db(); }
};
namespace {

/// True once the SETUP screen shows (it comes in a queued step) and has been laid out: every
/// wrapped caption on it has the height its width needs.
bool settled(QWidget& window)
{
    // Null until the queued step has built the screen, so callers poll this function instead of
    // asking once.
    auto* screen = window.findChild<SettingsView*>();
    if (!screen || !screen->isVisible())
        return false;
    const QList<QLabel*> labels = screen->findChildren<QLabel*>();
    // A caption that needs 48 pixels at its width but got 32 is cut and makes this false. Labels
    // that are hidden or don't wrap have no such need and are passed over.
    return std::all_of(labels.begin(), labels.end(), [](QLabel* l) {
        return !l->wordWrap() || !l->isVisible() || l->height() >= l->heightForWidth(l->width());
    });
}

TEST(SettingsView, TheRulesStartAtTheirDefaultsAndStepOnlyWithinTheirBounds)
{
    test::ScreenStation station;
    SettingsView view(station.stores());
    view.resize(1000, 800);
    EXPECT_EQ(view.findChild<QComboBox*>("selectionOrder")->currentText(),
              "Rotate — play through the folder in turn");
    // Each key serves twice: it is the object name of the spin box and the name under which its
    // value is stored.
    const struct {
        const char* key;
        int initial, low, high, step;
        const char* shown;
    } steppers[] = {
        {"queueDepth", 6, 2, 30, 1, "Keep 6 tracks queued"},
        {"repeatSeparationMinutes", 60, 0, 2400, 10, "Same track: not within 60 min"},
        {"artistSeparationMinutes", 30, 0, 2400, 5, "Same artist: not within 30 min"},
        {"albumSeparationMinutes", 45, 0, 2400, 5, "Same album: not within 45 min"},
    };
    for (const auto& s : steppers) {
        SCOPED_TRACE(s.key);
        auto* spin = view.findChild<QSpinBox*>(s.key);
        ASSERT_TRUE(spin);
        EXPECT_EQ(spin->value(), s.initial);
        EXPECT_EQ(spin->minimum(), s.low);
        EXPECT_EQ(spin->maximum(), s.high);
        // The number shows once: in the stepper's own label, and in no text beside it.
        EXPECT_EQ(spin->text(), s.shown);
        for (const QLabel* beside : spin->parentWidget()->findChildren<QLabel*>())
            EXPECT_FALSE(beside->text().contains(QString::number(s.initial))) << beside->text().toStdString();
        // One step must reach the store without any further action: repeatSeparationMinutes goes
        // from 60 to 70, queueDepth from 6 to 7.
        spin->stepUp();
        EXPECT_EQ(UserDefaults::standard().userValue(s.key), QJsonValue(s.initial + s.step))
            << "an integer, at once";
        // At the upper bound a further step changes nothing; the value doesn't wrap round to the
        // lower one.
        spin->setValue(s.high);
        spin->stepUp();
        EXPECT_EQ(spin->value(), s.high);
    }
    view.findChild<QComboBox*>("selectionOrder")->setCurrentIndex(1);
    EXPECT_EQ(settings::selectionOrder.read(), "random");
    // 1000 divided by 3 leaves 1 over, which goes to the last column, so the widths add up to the
    // whole.
    EXPECT_EQ(SettingsView::columnWidths(1000), (std::array<int, 3>{333, 333, 334}));
}

TEST(SettingsView, TheRescanKeyWaitsWhileThePassRunsAndTheDatabaseIsShown)
{
    test::ScreenStation station;
    LibraryStore& library = station.state().library();
    const QString file = station.state().library().importer().importStatus(); // empty at first
    EXPECT_TRUE(file.isEmpty());
    QTemporaryDir folder;
    QStringList files;
    // The rescan needs tracks in the library to go through. Their import has to be over first, so
    // that the status seen later is that of the rescan.
    for (int i = 0; i < 4; ++i) {
        files << folder.filePath(QString("%1.wav").arg(i));
        test::writeTone(files.back(), 2);
    }
    library.importer().importFiles(files, std::nullopt, TrackType::music);
    ASSERT_TRUE(QTest::qWaitFor([&] { return library.importer().importStatus().isEmpty(); }, 30000));

    SilencePanel panel(library);
    auto* rescan = panel.findChild<QPushButton*>("rescan");
    ASSERT_TRUE(rescan->isEnabled());
    QTest::mouseClick(rescan, Qt::LeftButton);
    // These checks run before the event loop turns again, so they see the pass at its start,
    // however short it is.
    EXPECT_FALSE(rescan->isEnabled());
    EXPECT_EQ(panel.findChild<QLabel*>("rescanStatus")->text(), library.importer().importStatus());
    EXPECT_FALSE(library.importer().importStatus().isEmpty());
    ASSERT_TRUE(QTest::qWaitFor([&] { return library.importer().importStatus().isEmpty(); }, 30000));
    EXPECT_TRUE(rescan->isEnabled());
    EXPECT_TRUE(panel.findChild<QLabel*>("rescanStatus")->isHidden());

    QString shown;
    // The callback only records the path, so the click on the key can be checked without opening
    // anything.
    DatabasePanel database(station.stores().storage, [&](const QString& path) { shown = path; });
    database.resize(440, 260);
    database.show();
    QTest::mouseClick(database.findChild<QPushButton*>("showDatabase"), Qt::LeftButton);
    EXPECT_EQ(shown, AppPaths::databasePath());
    EXPECT_EQ(database.findChild<QLabel*>("databasePath")->text(), shown);

    // A problem of the storage is said here in plain words while it holds.
    auto* problem = database.findChild<QLabel*>("databaseProblem");
    EXPECT_TRUE(problem->isHidden());
    // The limit set below holds for one database connection, so it must be put on the connection
    // the station itself writes through.
    Database& db = AppStateTestAccess::db(station.state());
    const int64_t pages = db.query("PRAGMA page_count", {}, [](const DBRow& r) { return r.int64(0); }).at(0);
    // Caps the database at its present number of pages. An insert that needs a new page then fails
    // as it would on a full disk.
    ASSERT_TRUE(db.exec(QString("PRAGMA max_page_count = %1").arg(pages)));
    // 20000 characters are meant to be more than the pages in use have room for, so the database
    // would have to grow.
    EXPECT_FALSE(db.exec("INSERT INTO meta VALUES('filler', ?)", {QString(20000, 'x')}));
    EXPECT_FALSE(problem->isHidden());
    EXPECT_EQ(problem->text(),
              QFileInfo(shown).absolutePath() +
                  " can't be written: the disk is full; nothing will be saved until there is room.");
    test::saveScreenshot(database, "database-panel-disk-full");
    ASSERT_TRUE(db.exec(QString("PRAGMA max_page_count = %1").arg(pages + 1000)));
    // The same insert now goes through, as the failed one left no row behind. The message is
    // expected to be gone after this successful write.
    ASSERT_TRUE(db.exec("INSERT INTO meta VALUES('filler', ?)", {QString(20000, 'x')}));
    EXPECT_TRUE(problem->isHidden());
}

TEST(SettingsView, TheSecondColumnHoldsOutputAppearanceKeysAndMIDIThenSilence)
{
    test::ScreenStation station;
    RackTheme::apply(*qApp);
    ContentView window(station.stores());
    window.resize(1360, 840);
    window.show();
    window.setTab(AppTab::settings);
    ASSERT_TRUE(QTest::qWaitFor([&] { return settled(window); }, 5000))
        << "a wrapped caption on SETUP is cut";
    auto* panel = window.findChild<ControlSurfacePanel*>();
    // The panel's parent is the column's content widget, then come the viewport and the scroll
    // area itself. A further layer between them would make this cast give null.
    auto* column = qobject_cast<PanelColumn*>(panel->parentWidget()->parentWidget()->parentWidget());
    ASSERT_TRUE(column);
    // Sorted by vertical position, because findChildren follows the order of the children, which
    // need not be the order on screen.
    std::vector<std::pair<int, std::string>> panels;
    // Direct children only, so that a RackPanel nested in another one would not count as an entry
    // of the column.
    for (RackPanel* w : column->widget()->findChildren<RackPanel*>(Qt::FindDirectChildrenOnly))
        panels.emplace_back(w->y(), w->metaObject()->className());
    std::sort(panels.begin(), panels.end());
    std::vector<std::string> order;
    for (const auto& [y, name] : panels)
        order.push_back(name);
    EXPECT_EQ(order, (std::vector<std::string>{"quorvane::OutputPanel", "quorvane::AppearanceSettingsPanel",
                                               "quorvane::ControlSurfacePanel", "quorvane::SilencePanel"}));
    // The panel may lie below the visible part of the column; it is scrolled into view and the
    // pending events are run before the picture is taken.
    column->ensureWidgetVisible(panel);
    QTest::qWait(0);
    test::saveScreenshot(window, "setup-keys-midi");
}

TEST(AutoStartPanel, TheTimeFieldShowsTheAlarmsTimeOnTheChangeOfClockDays)
{
    test::ScopedTimeZone berlin("Europe/Berlin");
    test::ScreenStation station;
    AutoStart& alarm = station.state().autoStart();
    // 150 minutes after midnight is 02:30, a time inside the hour that Berlin skips in spring and
    // repeats in autumn.
    alarm.setMinuteOfDay(150);
    // Each clock stands at 09:00 UTC, after any change of that day: 11:00 in Berlin on 28 March,
    // 10:00 on the other two days. In spring 02:30 falls in the gap and is shown an hour later, as
    // 03:30.
    const struct {
        const char* day;
        Date clock;
        QTime shown;
    } cases[] = {
        {"spring: 02:30 does not exist, 03:30 stands in", test::utc(2027, 3, 28, 9), QTime(3, 30)},
        {"autumn: 02:30 comes twice, the first one", test::utc(2026, 10, 25, 9), QTime(2, 30)},
        {"an ordinary day", test::utc(2027, 3, 27, 9), QTime(2, 30)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.day);
        // The clock is set before the panel is built, since the field is read right after
        // construction.
        station.clock().set(c.clock);
        AutoStartPanel panel(alarm, station.state().streaming());
        EXPECT_EQ(panel.findChild<QTimeEdit*>("alarmTime")->time(), c.shown);
        // Filling the field with 03:30 could come back as an edit and store 210 minutes; the alarm
        // must keep its 150.
        EXPECT_EQ(alarm.minuteOfDay(), 150) << "showing the time writes nothing back";
    }
}

TEST(AutoStartPanel, ATimeStillAheadTodayReArmsTheAlarmThatFired)
{
    test::ScreenStation station;
    AutoStart& alarm = station.state().autoStart();
    AutoStartPanel panel(alarm, station.state().streaming());
    auto* time = panel.findChild<QTimeEdit*>("alarmTime");
    // The alarm is off at first, so this click arms it. Its time is the default 06:00, which the
    // clock then passes by three seconds.
    QTest::mouseClick(panel.findChild<DAWButton*>("alarmKey"), Qt::LeftButton);
    station.clock().set(test::ScreenStation::at(6, 0, 3));
    alarm.check();
    ASSERT_EQ(station.state().engine().mode(), PlayoutEngine::Mode::automatic);
    // Takes the station out of automatic, so that finding it there at the end proves a second
    // start by the alarm.
    station.state().dj().setAuto(false);
    station.clock().set(test::ScreenStation::at(6, 10, 20));

    // The clock reads 06:10:20. The time still ahead has to come last, because the alarm must be
    // left armed for the check after the loop.
    const struct {
        QTime set;
        bool firesAgainToday;
    } cases[] = {
        {QTime(5, 0), false},  // passed
        {QTime(6, 10), false}, // this minute: it already fired today
        {QTime(7, 30), true},  // still ahead
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.set.toString().toStdString());
        time->setTime(c.set);
        EXPECT_EQ(alarm.minuteOfDay(), c.set.hour() * 60 + c.set.minute());
        // The day of the last start is stored here. Emptying it is what lets the alarm fire a
        // second time on the same day.
        EXPECT_EQ(settings::autoStartFiredOn.read().isEmpty(), c.firesAgainToday);
    }
    station.clock().set(test::ScreenStation::at(7, 30, 2));
    alarm.check();
    EXPECT_EQ(station.state().engine().mode(), PlayoutEngine::Mode::automatic);
}

TEST(AppearancePanel, MarksTheSkinInForceAndAPressRebuildsTheWindowOnSetup)
{
    test::ScreenStation station;
    RackTheme::apply(*qApp); // as the program does, so the pictures show its colours
    ContentView window(station.stores());
    window.resize(1360, 840);
    window.show();
    window.setTab(AppTab::settings);
    ASSERT_TRUE(QTest::qWaitFor([&] { return settled(window); }, 5000));
    auto* panel = window.findChild<AppearanceSettingsPanel*>();
    ASSERT_TRUE(panel);
    // The rows are picked by position further down, so adding or moving a skin means adapting the
    // numbers in this test.
    ASSERT_EQ(panel->rows().size(), 17u);
    EXPECT_TRUE(panel->rows().front()->inForce()) << "rack, with nothing stored";
    test::saveScreenshot(window, "setup-rack");

    QTest::mouseClick(panel->rows()[3], Qt::LeftButton); // midnight
    EXPECT_EQ(settings::stationSkin.read(), "midnight");
    // The rebuild replaces the panel, so the old pointer is used only for comparison and then
    // looked up anew. The lookup can also give null in between, which the next assertion catches.
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.findChild<AppearanceSettingsPanel*>() != panel; }, 5000));
    panel = window.findChild<AppearanceSettingsPanel*>();
    ASSERT_TRUE(panel) << "the rebuilt window is still on SETUP";
    EXPECT_TRUE(panel->rows()[3]->inForce());
    EXPECT_EQ(
        std::count_if(panel->rows().begin(), panel->rows().end(), [](SkinRow* r) { return r->inForce(); }),
        1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return settled(window); }, 5000));
    test::saveScreenshot(window, "setup-midnight");

    // A stored name that matches no skin marks no row at all, unlike an empty setting, for which
    // the first row is in force.
    settings::stationSkin.write("no such skin");
    for (SkinRow* row : panel->rows())
        EXPECT_FALSE(row->inForce());

    // The swatch shows its own skin's colours, whatever skin is in force.
    SkinSwatch swatch(palette(StationSkin::ember));
    const QImage picture = swatch.grab().toImage();
    const SkinPalette ember = palette(StationSkin::ember);
    const QColor expected[] = {ember.steel0, ember.steel2, ember.amber, ember.cyan, ember.green, ember.red};
    // The swatch is a row of squares, each kSquare wide. The sample lies 7 pixels in from the left
    // and top of square i, away from its edges.
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(picture.pixelColor(i * SkinSwatch::kSquare + 7, 7).rgb(), expected[i].rgb()) << i;
}

TEST(AutoStartPanel, DayKeysFlipOneDayAndAllSevenMeanEveryDay)
{
    // The empty set stands for every day. Tapping 2 on it therefore leaves the other six, and
    // tapping 2 again would make all seven, which is stored as the empty set once more. Taking
    // away the last single day also ends at the empty set, and so at every day.
    const struct {
        QSet<int> before;
        int tap;
        QSet<int> after;
    } cases[] = {
        {{}, 2, {1, 3, 4, 5, 6, 7}},
        {{1, 3, 4, 5, 6, 7}, 2, {}},
        {{2}, 2, {}},
        {{2, 3}, 2, {3}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(toggledWeekday(c.before, c.tap), c.after);
}

TEST(AutoStartPanel, FollowsTheAlarmAndTheServersAndStartsNow)
{
    test::ScreenStation station;
    AutoStart& alarm = station.state().autoStart();
    StreamingHub& hub = station.state().streaming();
    AutoStartPanel panel(alarm, hub);
    auto* key = panel.findChild<DAWButton*>("alarmKey");
    EXPECT_EQ(key->text(), "OFF");
    EXPECT_EQ(panel.findChild<QTimeEdit*>("alarmTime")->time(), QTime(6, 0));
    // On although no weekday has been stored, since no stored days mean every day.
    EXPECT_TRUE(panel.findChild<DAWButton*>("SUN")->isOn());
    EXPECT_TRUE(panel.findChild<QLabel*>("alarmExplanation")->text().startsWith("At 06:00 "));
    auto* stream = panel.findChild<QCheckBox*>("alsoStream");
    // The box keeps its tick while it is disabled: the wish to stream stands, there is just no
    // server to connect yet.
    EXPECT_TRUE(stream->isChecked());
    EXPECT_FALSE(stream->isEnabled());
    EXPECT_EQ(stream->text(), "Also connect the first stream server (none added yet)");

    QTest::mouseClick(key, Qt::LeftButton);
    EXPECT_TRUE(alarm.enabled());
    EXPECT_EQ(key->text(), "ON");
    QTest::mouseClick(panel.findChild<DAWButton*>("MON"), Qt::LeftButton);
    // Monday is 2, as the days count from Sunday as 1. Tapping it while every day was on leaves
    // the other six.
    EXPECT_EQ(alarm.weekdays(), (QSet<int>{1, 3, 4, 5, 6, 7}));
    EXPECT_FALSE(panel.findChild<DAWButton*>("MON")->isOn());
    // First the alarm is changed and the panel must follow, then the field is edited and the alarm
    // must follow: 07:45 becomes 465 minutes.
    alarm.setMinuteOfDay(0);
    EXPECT_TRUE(panel.findChild<QLabel*>("alarmExplanation")->text().startsWith("At 00:00 "));
    panel.findChild<QTimeEdit*>("alarmTime")->setTime(QTime(7, 45));
    EXPECT_EQ(alarm.minuteOfDay(), 7 * 60 + 45);

    // The configuration is copied, changed and handed back whole; setConfig is what lets the panel
    // learn of the new server.
    StreamingConfig config = hub.config();
    config.servers.push_back(AudioServer{});
    config.servers.front().name = "Night FM";
    hub.setConfig(config);
    EXPECT_TRUE(stream->isEnabled());
    EXPECT_EQ(stream->text(), "Also connect the stream “Night FM”");

    EXPECT_TRUE(panel.findChild<QLabel*>("lastStarted")->isHidden());
    // Starts the station at once, without the clock having been moved to the alarm's time.
    QTest::mouseClick(panel.findChild<QPushButton*>("startNow"), Qt::LeftButton);
    EXPECT_EQ(station.state().engine().mode(), PlayoutEngine::Mode::automatic);
    EXPECT_FALSE(panel.findChild<QLabel*>("lastStarted")->isHidden());
    EXPECT_TRUE(panel.findChild<QLabel*>("lastStarted")->text().startsWith("Last started "));
}

} // namespace
} // namespace quorvane
