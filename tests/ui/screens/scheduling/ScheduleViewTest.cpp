/*
 * Exercises the weekly schedule screen: assigning clocks to cells, days, hours or the whole week,
 * and exporting and importing the week as text. Tests act through clicks, menus and scripted file
 * pickers, then compare the clock store's schedule, which maps a cell key of day × 24 + hour to a
 * clock id, with Monday as day 0. The fixture's notices counter shows how often a change was
 * announced, so it is reset right before the action being measured. Imports finish later than the
 * click, so their result is awaited through the alert they show.
 */
#include "scheduling/SchedulingScreenFixture.h"

#include "Screenshots.h"
#include "scheduling/ScheduleTextFormat.h"
#include "support/ScriptedPickers.h"
#include "ui/screens/scheduling/ClockChoiceList.h"
#include "ui/screens/scheduling/ScheduleGrid.h"
#include "ui/screens/scheduling/ScheduleView.h"
#include "ui/screens/scheduling/SchedulingRules.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <algorithm>
#include <cstdlib>
#include <numeric>
#include <tuple>

#include <sys/stat.h>

using namespace quorvane;

namespace {

class ScheduleViewTest : public test::SchedulingScreenTest {
protected:
    std::unique_ptr<ScheduleView> makeView(int width = 1000)
    {
        // The view keeps a pointer to the fixture's pickers, so it must not outlive the fixture.
        auto view = std::make_unique<ScheduleView>(*clocks, *library, &pickers);
        view->resize(width, 760);
        showAndWait(*view);
        return view;
    }
    /// Shows the menu and picks the item with this text.
    static void pick(QMenu* menu, const QString& item)
    {
        // Showing the menu first emits aboutToShow, which lets a menu fill in its items before
        // they are read.
        menu->popup(QPoint(0, 0));
        for (QAction* action : menu->actions()) {
            if (action->text() == item) {
                action->trigger();
                menu->close();
                // Leaves at once, because triggering may change the very action list being walked.
                return;
            }
        }
        ADD_FAILURE() << "no item " << item.toStdString();
    }
    /// The summary the "Schedule Import" alert shows, then closes it.
    static QString summary(QWidget& view)
    {
        for (auto* box : view.findChildren<QMessageBox*>()) {
            // Closed alerts can remain as children of the view, so only a visible one counts. With
            // none visible the result is empty, which tests use to assert that no alert came up.
            if (box->isVisible()) {
                const QString text = box->informativeText();
                box->close();
                return text;
            }
        }
        return {};
    }
    /// The summary of an import, once the file is read; the reading runs off the main thread.
    static QString importSummary(QWidget& view)
    {
        // Waits up to ten seconds for an alert. If none appears the failure is recorded and an
        // empty text returned, so a reader that hangs shows up as a failed test.
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                const auto boxes = view.findChildren<QMessageBox*>();
                return std::any_of(boxes.begin(), boxes.end(), [](QMessageBox* b) { return b->isVisible(); });
            },
            10000));
        return summary(view);
    }
    std::vector<int> keysOf(int64_t id)
    {
        std::vector<int> keys;
        for (const auto& [key, clockID] : clocks->schedule())
            if (clockID == id)
                keys.push_back(key);
        // Sorted so that callers can compare with a plain ascending list, whatever order the
        // schedule is walked in.
        std::sort(keys.begin(), keys.end());
        return keys;
    }
    void writeFile(const QString& path, const QByteArray& bytes)
    {
        QFile f(path);
        // On failure this returns from the helper only, and the test goes on without the file.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    test::ScriptedPickers pickers;
};

TEST_F(ScheduleViewTest, ACellsListWritesOneCellWithOneNoticeAndEscapeNothing)
{
    const int64_t id = *clocks->createClock("Drive", {ClockSlot{}});
    auto view = makeView();
    notices = 0;
    QTest::mouseClick(view->findChild<ScheduleGrid*>("grid"), Qt::LeftButton, {},
                      view->findChild<ScheduleGrid*>("grid")->cellRect(2, 7).center());
    // Wednesday 07:00 is 2 × 24 + 7 = 55.
    ASSERT_EQ(view->picking(), 2 * 24 + 7);
    ClockChoiceList* list = view->picker();
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(QTest::qWaitForWindowExposed(list));
    QTest::keyClick(list, Qt::Key_Escape);
    // The list may close a moment after the key press, so this waits instead of checking at once.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !view->picking(); }, 1000));
    EXPECT_TRUE(clocks->schedule().empty());
    EXPECT_EQ(notices, 0);

    view->pickCell(2 * 24 + 7);
    list = view->picker();
    // One clock gives two rows, since the list has one more row than there are clocks; the clock's
    // own is at index 1.
    ASSERT_EQ(list->rows().size(), 2u);
    // A click at the right end of the row chooses it too.
    QAbstractButton* row = list->rows()[1];
    QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(row->width() - 2, row->height() / 2));
    EXPECT_EQ(keysOf(id), std::vector<int>{55});
    EXPECT_EQ(notices, 1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !view->picking(); }, 1000));

    // The context menu writes without opening the list.
    pick(view->cellMenu(0), "Drive");
    EXPECT_EQ(keysOf(id), (std::vector<int>{0, 55}));
    EXPECT_EQ(notices, 2);
    EXPECT_FALSE(view->picking());
}

TEST_F(ScheduleViewTest, DayHourAndWholeWeekSetTheirCells)
{
    const int64_t id = *clocks->createClock("Rock & Roll", {ClockSlot{}});
    auto view = makeView();
    // In menu texts Qt reads a single ampersand as a shortcut mark, so the item carries a doubled
    // one. The grid paints the name itself and shows one.
    pick(view->dayMenu(6), "Rock && Roll");
    std::vector<int> sunday(24);
    // Sunday is day 6, so its keys run from 6 × 24 = 144 to 167.
    std::iota(sunday.begin(), sunday.end(), 144);
    EXPECT_EQ(keysOf(id), sunday);
    EXPECT_EQ(view->findChild<ScheduleGrid*>("grid")->cellText(167), "ROCK & ROLL");

    // Empties the week so that the keys found next come from the hour menu alone.
    clocks->setWholeWeek(std::nullopt);
    pick(view->hourMenu(5), "Rock && Roll");
    // Hour 5 of each day: 5 + 24 × day, from 5 on Monday to 149 on Sunday.
    EXPECT_EQ(keysOf(id), (std::vector<int>{5, 29, 53, 77, 101, 125, 149}));

    notices = 0;
    pick(view->findChild<QPushButton*>("wholeWeekButton")->menu(), "Rock && Roll");
    EXPECT_EQ(keysOf(id).size(), 168u);
    // 168 cells are written as one change with a single notice, not one per cell.
    EXPECT_EQ(notices, 1);
}

TEST_F(ScheduleViewTest, WithoutClocksTheNoticeShowsAndNoneClearsTheWeek)
{
    // Created before any clock exists, so the empty notice has to follow the store while the view
    // is open.
    auto view = makeView();
    const int64_t id = *clocks->createClock("Gone", {ClockSlot{}});
    clocks->setWholeWeek(id);
    EXPECT_FALSE(view->showsEmptyNotice());
    clocks->deleteAllClocks();
    EXPECT_TRUE(view->showsEmptyNotice());
    notices = 0;
    QMenu* menu = view->findChild<QPushButton*>("wholeWeekButton")->menu();
    menu->popup(QPoint(0, 0));
    // Counted after the popup, and asserted so that front() below is sure to have an item.
    ASSERT_EQ(menu->actions().size(), 2) << "only None and the separator";
    menu->actions().front()->trigger();
    menu->close();
    EXPECT_TRUE(clocks->schedule().empty());
    EXPECT_EQ(notices, 1);
}

TEST_F(ScheduleViewTest, ExampleWeekPutsTheMusicHourEverywhere)
{
    auto view = makeView();
    view->findChild<QPushButton*>("exampleWeekButton")->click();
    // The click returns while the question is still open, so the box can be found and answered
    // from here.
    auto* box = view->findChild<QMessageBox*>();
    ASSERT_NE(box, nullptr);
    for (QAbstractButton* b : box->buttons())
        if (b->text() == "Apply Layout")
            b->click();
    ASSERT_EQ(clocks->clocks().size(), 2u);
    // Points into the store's own list, so the clocks must not change between here and its last
    // use.
    const HourClock* music = nullptr;
    for (const HourClock& c : clocks->clocks())
        if (c.name == "Music Hour")
            music = &c;
    ASSERT_NE(music, nullptr);
    EXPECT_EQ(keysOf(music->id).size(), 168u);
}

TEST_F(ScheduleViewTest, CurrentHourCellWidthAndColours)
{
    auto view = makeView();
    clock.set(at(20, 23, 30)); // Sunday
    // Sunday 23:00 is the last cell, 6 × 24 + 23 = 167. Less than an hour later the key wraps to
    // 0.
    EXPECT_EQ(view->findChild<ScheduleGrid*>("grid")->currentKey(), 167);
    clock.set(at(21, 0, 10)); // Monday
    EXPECT_EQ(view->findChild<ScheduleGrid*>("grid")->currentKey(), 0);
    EXPECT_EQ(ScheduleGrid::cellWidthFor(400), 48);
    EXPECT_EQ(ScheduleGrid::cellWidthFor(1200), 118);
    // Colours repeat after twelve ids, so 1 and 13 share one. A colour alone does not identify a
    // clock.
    EXPECT_EQ(SchedulingRules::clockColor(1), SchedulingRules::clockColor(13));
    EXPECT_NE(SchedulingRules::clockColor(1), SchedulingRules::clockColor(2));

    auto narrow = makeView(400);
    EXPECT_EQ(narrow->findChild<ScheduleGrid*>("grid")->cellWidth(), 48);
    EXPECT_GT(narrow->findChild<QScrollArea*>("scheduleArea")->horizontalScrollBar()->maximum(), 0)
        << "the grid scrolls sideways";
}

TEST_F(ScheduleViewTest, ClockChoiceListHeight)
{
    // Each clock adds 26 to a base of 56: three give 56 + 78 = 134 and eleven give 342. Twelve
    // would need 368, so the height stops at 360 and stays there for longer lists.
    const std::pair<size_t, int> cases[] = {{0, 56}, {3, 134}, {11, 342}, {12, 360}, {40, 360}};
    for (const auto& [n, height] : cases) {
        SCOPED_TRACE(n);
        EXPECT_EQ(ClockChoiceList::heightFor(n), height);
        std::vector<HourClock> list(n);
        ClockChoiceList choices(list, [](std::optional<int64_t>) {});
        EXPECT_EQ(choices.height(), height);
        // The extra row exists even for an empty list.
        EXPECT_EQ(choices.rows().size(), n + 1);
    }
}

TEST(ScheduleImportSummary, CountsAppliedUnmatchedAndFailedCells)
{
    auto messages = [](int u) {
        QStringList list;
        for (int i = 1; i <= u; ++i)
            list << QStringLiteral("line %1").arg(i);
        return list;
    };
    const QString head =
        "\n\n%1 line(s) didn't match a clock you have — those hours were left as they were:\n";
    struct Case {
        int applied;
        int unmatched;
        int failed;
        QString text;
    };
    // Up to twelve unmatched lines are listed in full; with thirteen, twelve are listed and the
    // rest becomes a count. Only exactly one applied hour is written in the singular, so 0 takes
    // the plural.
    const Case cases[] = {
        {0, 0, 0, "Applied 0 hours."},
        {1, 0, 0, "Applied 1 hour."},
        {2, 0, 0, "Applied 2 hours."},
        {1, 12, 0, "Applied 1 hour." + head.arg(12) + messages(12).join('\n')},
        {2, 13, 0, "Applied 2 hours." + head.arg(13) + messages(12).join('\n') + "\n…and 1 more."},
        {1, 0, 2, "Applied 1 hour.\n\n2 hour(s) couldn't be saved."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(ScheduleView::importSummary(c.applied, messages(c.unmatched), c.failed), c.text);
    }
}

TEST_F(ScheduleViewTest, ExportAndImportRoundTripThroughAFile)
{
    const int64_t a = *clocks->createClock("Alpha", {ClockSlot{}});
    const int64_t b = *clocks->createClock("Beta", {ClockSlot{}});
    clocks->setWholeWeek(a);
    clocks->setDay(b, 2);
    const WeekSchedule before = clocks->schedule();
    auto view = makeView();
    const QString file = station.path("week.txt");
    // The answer has to be queued before the click that asks for it.
    pickers.answer({file});
    view->findChild<QPushButton*>("exportButton")->click();
    ASSERT_EQ(pickers.calls().size(), 1);
    EXPECT_EQ(pickers.calls()[0].arguments, QStringList{"Weekly Schedule.txt"});
    // A successful export raises no alert.
    EXPECT_TRUE(summary(*view).isEmpty());

    // Cleared so that the comparison below can only hold if the import restored the cells: 144 of
    // Alpha and 24 of Beta, together 168.
    clocks->setWholeWeek(std::nullopt);
    notices = 0;
    pickers.answer({file});
    view->findChild<QPushButton*>("importButton")->click();
    EXPECT_EQ(importSummary(*view), "Applied 168 hours.");
    EXPECT_EQ(clocks->schedule(), before);
    EXPECT_EQ(notices, 1);

    // A file that matches nothing applies nothing and tells nobody.
    notices = 0;
    // The line is well formed but names a clock that does not exist, so it counts as unmatched and
    // the schedule stays.
    writeFile(station.path("none.txt"), "Monday: 00:00=Nobody\n");
    pickers.answer({station.path("none.txt")});
    view->findChild<QPushButton*>("importButton")->click();
    EXPECT_TRUE(importSummary(*view).startsWith("Applied 0 hours.\n\n1 line(s) didn't match"));
    EXPECT_EQ(notices, 0);

    // A cancelled picker ends the import quietly, with no alert to wait for.
    pickers.cancel();
    view->findChild<QPushButton*>("importButton")->click();
    EXPECT_TRUE(summary(*view).isEmpty());
}

TEST_F(ScheduleViewTest, ARefusedCellWriteIsCountedOut)
{
    const int64_t a = *clocks->createClock("Alpha", {ClockSlot{}});
    // Makes the database refuse exactly one cell, Monday 05:00, so a failed write can be told
    // apart from an unmatched line.
    db->exec("CREATE TRIGGER refuse BEFORE INSERT ON schedule WHEN NEW.day = 0 AND NEW.hour = 5 "
             "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    auto view = makeView();
    writeFile(station.path("two.txt"), "Monday: 04:00=Alpha | 05:00=Alpha\n");
    pickers.answer({station.path("two.txt")});
    view->findChild<QPushButton*>("importButton")->click();
    EXPECT_EQ(importSummary(*view), "Applied 1 hour.\n\n1 hour(s) couldn't be saved.");
    // The refusal costs only its own cell; 04:00 from the same file stays written.
    EXPECT_EQ(keysOf(a), std::vector<int>{4});
}

TEST_F(ScheduleViewTest, UnreadableFilesLeaveTheScheduleAsItWas)
{
    const int64_t a = *clocks->createClock("Alpha", {ClockSlot{}});
    // Monday is filled so there is something to lose, while the bad file speaks of Tuesday: even a
    // partly applied import would change the comparison.
    clocks->setDay(a, 0);
    const WeekSchedule before = clocks->schedule();
    auto view = makeView();
    // The byte C3 opens a two-byte UTF-8 sequence, but 28 cannot continue one, so the text is not
    // valid UTF-8.
    writeFile(station.path("bad.txt"), QByteArray("Tuesday: 00:00=Alpha \xC3\x28\n"));
    QByteArray big = ScheduleTextFormat::exportText(clocks->schedule(), clocks->clocks()).toUtf8();
    // The text itself is a proper export; two mebibytes of trailing spaces leave its size as the
    // reason for refusing it.
    big.append(QByteArray(2 * 1024 * 1024, ' '));
    writeFile(station.path("big.txt"), big);
    // A FIFO with no writer would hold any read of it for good; a folder is no file either.
    ASSERT_EQ(::mkfifo(QFile::encodeName(station.path("pipe.txt")).constData(), 0600), 0);
    QDir().mkpath(station.path("folder.txt"));
    // The name missing.txt is never created, so it covers the file that is not there.
    for (const char* name : {"bad.txt", "big.txt", "missing.txt", "pipe.txt", "folder.txt"}) {
        SCOPED_TRACE(name);
        pickers.answer({station.path(name)});
        view->findChild<QPushButton*>("importButton")->click();
        EXPECT_EQ(importSummary(*view), "Couldn't read that file.");
        EXPECT_EQ(clocks->schedule(), before);
    }

    // A folder that cannot be written (here a file stands where the folder should be, which
    // holds for every user): the save error, and the schedule stays.
    writeFile(station.path("not-a-folder"), "x");
    pickers.answer({station.path("not-a-folder/week.txt")});
    view->findChild<QPushButton*>("exportButton")->click();
    EXPECT_TRUE(summary(*view).startsWith("Couldn't save: "));
    EXPECT_EQ(clocks->schedule(), before);
}

TEST_F(ScheduleViewTest, GridWithThreeClocksPaintsEachHourInItsClocksColour)
{
    const int64_t a = *clocks->createClock("Music Hour", {ClockSlot{}});
    const int64_t b = *clocks->createClock("Show Hour", {ClockSlot{}});
    const int64_t c = *clocks->createClock("Overnight Automation Long Name", {ClockSlot{}});
    // The base layer goes first, since the writes below replace single cells of it. Hours 18 and
    // 19 and hours 0 to 5 do not overlap, so the order of those two loops does not matter.
    clocks->setWholeWeek(a);
    for (int d = 0; d < 5; ++d)
        for (int h = 18; h < 20; ++h)
            clocks->write(b, d, h);
    for (int h = 0; h < 6; ++h)
        clocks->setHour(c, h);
    auto view = makeView(1000);
    test::saveScreenshot(*view, "schedule-grid");

    // A cell is its clock's colour at 85 % over the ground: of the three clocks' colours, its
    // own is the nearest. Sampled at the cell's left edge, clear of the name in its middle.
    const QImage picture = view->findChild<ScheduleGrid*>("grid")->grab().toImage();
    // Sum of the differences in red, green and blue, enough to rank the three candidates.
    const auto distance = [](const QColor& x, const QColor& y) {
        return std::abs(x.red() - y.red()) + std::abs(x.green() - y.green()) + std::abs(x.blue() - y.blue());
    };
    const int64_t ids[] = {a, b, c};
    // Friday 19:00 is the last cell of the show block, and Saturday and Sunday are outside it, so
    // Sunday 18:00 still belongs to the base clock. Hour 0 and hour 3 cover the overnight clock.
    const std::tuple<int, int, int64_t> cells[] = {{0, 10, a}, {4, 19, b}, {6, 18, a}, {2, 3, c}, {6, 0, c}};
    for (const auto& [day, hour, clock] : cells) {
        SCOPED_TRACE(day * 24 + hour);
        const QRect box = view->findChild<ScheduleGrid*>("grid")->cellRect(day, hour);
        const QColor seen = picture.pixelColor(box.left() + 4, box.center().y());
        const int64_t nearest = *std::min_element(std::begin(ids), std::end(ids), [&](int64_t x, int64_t y) {
            return distance(seen, SchedulingRules::clockColor(x)) <
                   distance(seen, SchedulingRules::clockColor(y));
        });
        EXPECT_EQ(nearest, clock) << seen.name().toStdString();
    }
}

} // namespace
