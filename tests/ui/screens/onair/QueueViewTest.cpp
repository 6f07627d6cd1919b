// The play queue: the header and the lengths it adds up, the rows' badges, and every edit the
// operator makes, checked in the Auto DJ's queue and in the now-playing "next".
#include "OnAirStation.h"
#include "Screenshots.h"

#include "ui/screens/onair/QueueModel.h"
#include "ui/screens/onair/QueueRow.h"
#include "ui/screens/onair/QueueView.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QTest>

namespace quorvane::test {
namespace {

using QueueScreen = OnAirStation;

// Sets just the three fields the length depends on; a negative cueOut stands for no cue-out.
Track lengthTrack(double duration, double cueIn, double cueOut)
{
    Track t;
    t.duration = duration;
    t.cueIn = cueIn;
    t.cueOut = cueOut;
    return t;
}

// Titles in queue order with repeats kept, so one comparison checks content, order and duplicates
// together.
QStringList titles(const std::vector<QueueItem>& queue)
{
    QStringList out;
    for (const QueueItem& item : queue)
        out << item.track.title;
    return out;
}

// Runs the first entry whose text matches exactly. A missing entry fails the test without stopping
// it, so the checks that follow may fail as well.
void trigger(QMenu* menu, const QString& text)
{
    for (QAction* action : menu->actions())
        if (action->text() == text)
            return action->trigger();
    ADD_FAILURE() << "no menu entry " << text.toStdString();
}

/// Drops `text` on the list at the row's centre, as another program (or the library) would.
void dropFromOutside(QueueView& view, const QString& text, int row = -1)
{
    QMimeData mime;
    mime.setText(text);
    // The list and the empty state replace each other, so the drop goes to whichever is showing.
    // For the list that is its viewport, the widget in which a Qt item view receives drag events
    // and to which visualRect() coordinates belong.
    QWidget* target = view.findChild<QListView*>("list")->isVisible()
                          ? view.findChild<QListView*>("list")->viewport()
                          : view.findChild<QWidget*>("emptyState");
    // Without a row the point lies two pixels above the bottom edge, below the last row as long as
    // the queue is short enough to leave space there.
    const QPoint at = row >= 0 ? view.findChild<QListView*>("list")
                                     ->visualRect(view.findChild<QListView*>("list")->model()->index(row, 0))
                                     .center()
                               : QPoint(target->width() / 2, target->height() - 2);
    // The events are sent directly, with no QDrag running, so they carry no source widget and the
    // view sees them as coming from elsewhere. The enter event goes first, as in a real drag.
    QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, {});
    QApplication::sendEvent(target, &enter);
    QDropEvent drop(at, Qt::CopyAction, &mime, Qt::LeftButton, {});
    QApplication::sendEvent(target, &drop);
    EXPECT_TRUE(drop.isAccepted());
}

TEST(QueueLengths, EffectiveLengthAndHeader)
{
    // The length is cue-out minus cue-in, with a floor of half a second. 195 - 2 gives 193; a
    // cue-out of -1, 0 or 250 falls back to the full 200; a cue-in of -3 counts as 0, giving 195.
    // With 10, 12 and no cue-out the difference is -2, so the floor of 0.5 applies.
    const struct {
        double duration, cueIn, cueOut, expected;
    } cases[] = {
        {200, 2, 195, 193}, {200, 0, -1, 200}, {200, 0, 250, 200}, {200, -3, 195, 195},
        {200, 0, 0, 200},   {0.2, 0, -1, 0.5}, {10, 12, -1, 0.5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.duration << " " << c.cueIn << " " << c.cueOut);
        EXPECT_DOUBLE_EQ(QueueRow::effectiveLength(lengthTrack(c.duration, c.cueIn, c.cueOut)), c.expected);
    }
    // 0.1 is raised to 0.5 and then shown as a full second, so even the shortest track never reads
    // 0:00.
    EXPECT_EQ(formatTime(QueueRow::effectiveLength(lengthTrack(0.1, 0, -1))), "0:01");
    EXPECT_EQ(QueueView::headerText({}), QString("0 TRACKS \u00B7 0:00"));
    QueueItem hour;
    hour.track = lengthTrack(4500, 0, -1);
    // Minutes are not folded into hours: 4500 / 60 is 75.
    EXPECT_EQ(QueueView::headerText({hour}), QString("1 TRACKS \u00B7 75:00"));
    QueueItem tiny;
    tiny.track = lengthTrack(0, 0, -1);
    // The floor applies to each item before adding: 4500 + 0.5 + 0.5 is 4501, although both tiny
    // tracks have a duration of zero.
    EXPECT_DOUBLE_EQ(QueueView::totalSeconds({hour, tiny, tiny}), 4501);
}

TEST(QueueBadges, OneForEachTransitionButTheCrossfade)
{
    // A crossfade has no badge, whether or not a length is given.
    EXPECT_FALSE(QueueRow::transitionBadge(Transition::crossfade()));
    EXPECT_FALSE(QueueRow::transitionBadge(Transition::crossfade(3)));
    const struct {
        Transition transition;
        const char* text;
    } cases[] = {{Transition::duck(2, false), "DUCK"},
                 {Transition::sidechain(2, false), "SIDE"},
                 {Transition::under(2, true), "OVER"},
                 {Transition::cut(), "CUT"}};
    // value() throws when there is no badge, so a missing one fails the test instead of being
    // compared.
    for (const auto& c : cases)
        EXPECT_EQ(QueueRow::transitionBadge(c.transition).value().first, c.text);
    QueueItem item;
    item.track.artist = "Artist";
    item.source = "Manual";
    EXPECT_EQ(QueueRow::secondLine(item), QString("Artist \u00B7 Manual"));
    // With no artist the separator goes too, leaving the source alone.
    item.track.artist.clear();
    EXPECT_EQ(QueueRow::secondLine(item), "Manual");
    EXPECT_EQ(QueueRow::plannedText(std::nullopt), QString("\u2014"));
    // Only minutes and seconds are compared, which keeps the check independent of how the hour is
    // written, as 15 or as 3.
    EXPECT_TRUE(QueueRow::plannedText(OnAirStation::at(15, 4, 5)).contains("04:05"));
}

TEST_F(QueueScreen, EmptyStateTakesDropsAndRowsShowTheQueue)
{
    const Track a = addTrack("Alpha", "One", 180);
    const Track b = addTrack("Beta", "Two", 200);
    QueueView view(*dj);
    view.resize(508, 300);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    // isVisible() is true only once the window itself is shown, which is why the exposure is
    // awaited first.
    EXPECT_TRUE(view.findChild<QWidget*>("emptyState")->isVisible());
    EXPECT_FALSE(view.findChild<QListView*>("list")->isVisible());
    EXPECT_EQ(view.findChild<QLabel*>("header")->text(), QString("0 TRACKS \u00B7 0:00"));
    test::saveScreenshot(view, QStringLiteral("onair-queue-empty"));

    // Three strings in one drop, the same track twice; the rest is ignored.
    dropFromOutside(view, QString("track:%1\ntrack:%2\ntrack:%1\ntrack:999\ntrack:x\nqueue:%3")
                              .arg(b.id)
                              .arg(a.id)
                              .arg(QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper()));
    // Track 999 is not in the library, x is no number and the fresh UUID matches no queue item.
    // Those lines are skipped without spoiling the three good ones, which keep their order.
    EXPECT_EQ(titles(dj->queue()), QStringList({"Beta", "Alpha", "Beta"}));
    // Queue items have their own ids, so two entries of the same track can be moved or removed
    // separately.
    EXPECT_NE(dj->queue()[0].id, dj->queue()[2].id);
    EXPECT_FALSE(view.findChild<QWidget*>("emptyState")->isVisible());
    EXPECT_TRUE(view.findChild<QListView*>("list")->isVisible());
    // 200 + 180 + 200 is 580 seconds, or 9:40.
    EXPECT_EQ(view.findChild<QLabel*>("header")->text(), QString("3 TRACKS \u00B7 9:40"));

    // A queue row's payload from outside the list moves nothing.
    dropFromOutside(view, QueueModel::payload(dj->queue()[2]), 0);
    // Had the last Beta moved to the top, the titles would read Beta, Beta, Alpha, so the
    // comparison would notice it.
    EXPECT_EQ(titles(dj->queue()), QStringList({"Beta", "Alpha", "Beta"}));

    // The queue is changed in a copy and handed back whole, then re-timed because the second item
    // now has a fixed start. Pending events are processed before the screenshot so that it shows
    // the result.
    std::vector<QueueItem> queue = dj->queue();
    queue[1].hardAt = at(10, 30);
    queue[1].transition = Transition::cut();
    dj->setQueue(queue);
    dj->retimeQueue();
    QApplication::processEvents();
    test::saveScreenshot(view, QStringLiteral("onair-queue"));
}

TEST_F(QueueScreen, RowMovesRemoveAndPlayNow)
{
    std::vector<Track> tracks;
    // Real tone files, because Play Now at the end makes the engine play one of them.
    for (const char* title : {"A", "B", "C", "D"})
        tracks.push_back(addTrack(title, "Artist", 30, TrackType::music, std::nullopt, true));
    for (const Track& t : tracks)
        dj->handleDrop({"track:" + QString::number(t.id)});
    QueueView view(*dj);
    view.resize(439, 400);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));

    // Offsets count the queue before the move, as the list reports them.
    const struct {
        // The moves build on each other: each starts from the order the one before it left. Moving
        // 0 to 2 puts A before C, giving B A C D. Moving 1 to 2 names the row's own lower edge, so
        // nothing changes, and 4 is the offset after the last row.
        int from, to;
        QStringList expected;
    } moves[] = {
        {0, 2, {"B", "A", "C", "D"}},
        {3, 0, {"D", "B", "A", "C"}},
        {1, 2, {"D", "B", "A", "C"}},
        {0, 4, {"B", "A", "C", "D"}},
    };
    for (const auto& m : moves) {
        SCOPED_TRACE(testing::Message() << m.from << " to " << m.to);
        // The id is looked up afresh for each move, because the row numbers refer to the order at
        // that moment.
        view.moveRow(dj->queue()[size_t(m.from)].id, m.to);
        EXPECT_EQ(titles(dj->queue()), m.expected);
    }

    // The menu has no parent, so the test owns it. Row 2 is C in the order B A C D.
    std::unique_ptr<QMenu> menu(view.rowMenu(2, nullptr));
    QStringList entries;
    for (QAction* action : menu->actions())
        entries << (action->isSeparator() ? "—" : action->text());
    EXPECT_EQ(entries, QStringList({"Play Now", "Move to Top", "—", "Remove"}));
    trigger(menu.get(), "Remove");
    EXPECT_EQ(titles(dj->queue()), QStringList({"B", "A", "D"}));

    // The Delete key acts on the current row, here B, so a row is made current before the key is
    // sent.
    view.findChild<QListView*>("list")->setCurrentIndex(
        view.findChild<QListView*>("list")->model()->index(0, 0));
    view.findChild<QListView*>("list")->setFocus();
    QTest::keyClick(view.findChild<QListView*>("list"), Qt::Key_Delete);
    EXPECT_EQ(titles(dj->queue()), QStringList({"A", "D"}));

    // Row 1 is now D. Playing it takes it out of the queue and leaves A, which stood before it, in
    // place.
    menu.reset(view.rowMenu(1, nullptr));
    trigger(menu.get(), "Play Now");
    ASSERT_TRUE(engine->isPlaying());
    EXPECT_EQ(engine->nowPlaying().value().title, "D");
    EXPECT_EQ(titles(dj->queue()), QStringList({"A"}));
}

TEST_F(QueueScreen, FillRebuildAndClear)
{
    addTrack("Song 1", "Artist 1", 200);
    addTrack("Song 2", "Artist 2", 200);
    addTrack("Song 3", "Artist 3", 200);
    const Track mine = addTrack("Mine", "Me", 200);
    scheduleMusic();
    // Puts a track in the now-playing data without starting the engine; the upcoming title is read
    // from that same data further down.
    nowPlaying->update(mine, "Music", std::nullopt);
    QueueView view(*dj);
    view.resize(439, 400);

    QTest::mouseClick(view.findChild<QPushButton*>("fillButton"), Qt::LeftButton);
    ASSERT_FALSE(dj->queue().empty());
    EXPECT_TRUE(dj->queue().front().isAuto);
    // One item added by hand among the planned ones, to show that REBUILD replaces only the
    // automatic entries.
    dj->handleDrop({"track:" + QString::number(mine.id)});
    const size_t before = dj->queue().size();

    QTest::mouseClick(view.findChild<QPushButton*>("rebuildButton"), Qt::LeftButton);
    EXPECT_EQ(
        std::count_if(dj->queue().begin(), dj->queue().end(), [](const QueueItem& i) { return !i.isAuto; }),
        1);
    // At least the manual item and one planned track must be there. The upper bound leaves room
    // for one more planned track than before, since a new plan need not have the same length.
    EXPECT_GE(dj->queue().size(), 2u);
    EXPECT_LE(dj->queue().size(), before + 1);
    EXPECT_FALSE(nowPlaying->current().nextTitle.isEmpty());

    // CLEAR re-times, so the now-playing "next" no longer names a track that left the queue.
    QTest::mouseClick(view.findChild<QPushButton*>("clearButton"), Qt::LeftButton);
    EXPECT_TRUE(dj->queue().empty());
    // The plan cursor goes with the queue, so no planning position outlives the items it was based
    // on.
    EXPECT_FALSE(dj->planCursor().has_value());
    EXPECT_TRUE(nowPlaying->current().nextTitle.isEmpty());
}

} // namespace
} // namespace quorvane::test
