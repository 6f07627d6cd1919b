// The library browser: what the category menu and the search keep, and what a double-click
// and a drag hand on.
#include "OnAirStation.h"
#include "Screenshots.h"

#include "ui/screens/onair/LibraryBrowserView.h"
#include "ui/screens/onair/LibraryTrackModel.h"
#include "support/LibraryTracks.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListView>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>

namespace quorvane::test {
namespace {

class LibraryBrowser : public OnAirStation {
protected:
    QStringList shown(const LibraryBrowserView& view) const
    {
        QStringList titles;
        for (int row = 0; row < view.model()->rowCount(); ++row)
            titles << view.model()->track(row).title;
        return titles;
    }
    void choose(LibraryBrowserView& view, std::optional<int64_t> category)
    {
        QComboBox* menu = view.findChild<QComboBox*>("categoryMenu");
        const int index = category ? menu->findData(QVariant::fromValue<qint64>(*category)) : 0;
        ASSERT_GE(index, 0);
        menu->setCurrentIndex(index);
        Q_EMIT menu->activated(index);
    }
};

TEST_F(LibraryBrowser, FiltersByCategoryAndSearch)
{
    const int64_t parent = library->addCategory("Pop", std::nullopt).value();
    const int64_t child = library->addCategory("Eighties", parent).value();
    const int64_t gone = library->addCategory("Gone", std::nullopt).value();
    addTrack("Beatbox", "Crew", 180, TrackType::music, child);
    addTrack("Calm", "Heartbeat", 90, TrackType::jingle, gone);
    addTrack("Solo", "", 60, TrackType::wrapper);
    addTrack("THE BEATS", "Band", 200, TrackType::music, parent);

    LibraryBrowserView view(*library, *dj);
    view.resize(578, 300);
    EXPECT_EQ(shown(view), QStringList({"Beatbox", "Calm", "Solo", "THE BEATS"}))
        << "every track, library order";
    EXPECT_EQ(view.findChild<QComboBox*>("categoryMenu")->itemText(0), "All tracks");
    EXPECT_EQ(
        view.findChild<QComboBox*>("categoryMenu")
            ->itemText(
                view.findChild<QComboBox*>("categoryMenu")->findData(QVariant::fromValue<qint64>(child))),
        "Pop \u203A Eighties");

    const struct {
        const char* search;
        std::optional<int64_t> category;
        QStringList expected;
    } cases[] = {
        {"beat", std::nullopt, {"Beatbox", "Calm", "THE BEATS"}},
        {" ", std::nullopt, {"THE BEATS"}},
        {"", parent, {"Beatbox", "THE BEATS"}},
        {"box", parent, {"Beatbox"}},
        {"", child, {"Beatbox"}},
        {"zzz", std::nullopt, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.search);
        choose(view, c.category);
        view.findChild<QLineEdit*>("searchField")->clear();
        QTest::keyClicks(view.findChild<QLineEdit*>("searchField"), c.search);
        EXPECT_EQ(shown(view), c.expected);
    }

    // Typing on narrows the list; taking a letter back widens it again.
    choose(view, std::nullopt);
    view.findChild<QLineEdit*>("searchField")->clear();
    QTest::keyClicks(view.findChild<QLineEdit*>("searchField"), "beats");
    EXPECT_EQ(shown(view), QStringList({"THE BEATS"}));
    QTest::keyClick(view.findChild<QLineEdit*>("searchField"), Qt::Key_Backspace);
    EXPECT_EQ(shown(view), QStringList({"Beatbox", "Calm", "THE BEATS"}));
    view.findChild<QLineEdit*>("searchField")->home(false);
    QTest::keyClick(view.findChild<QLineEdit*>("searchField"), 'x');
    EXPECT_EQ(shown(view), QStringList()) << "\"xbeat\" holds \"beat\": still a narrowing";

    // A category deleted while chosen leaves the list empty until another is chosen.
    view.findChild<QLineEdit*>("searchField")->clear();
    choose(view, gone);
    EXPECT_EQ(shown(view), QStringList({"Calm"}));
    ASSERT_TRUE(db->exec("DELETE FROM categories WHERE id=?", {gone}));
    library->reloadCategories();
    QSignalSpy arrived(library.get(), &LibraryStore::tracksChanged);
    library->reloadTracks(); // read again on a worker
    ASSERT_TRUE(arrived.wait(5000));
    QCoreApplication::processEvents(); // the list follows the library once the turn ends
    EXPECT_EQ(shown(view), QStringList());
    choose(view, std::nullopt);
    EXPECT_EQ(shown(view).size(), 4);
}

TEST_F(LibraryBrowser, ListsNothingUntilAFirstReadOnAWorkerArrivesThenEveryTrack)
{
    addTrack("Beta", "Two", 200);
    addTrack("Alpha", "One", 180);
    LibraryStore starting(*db, LibraryStore::TrackLoading::inBackground);
    LibraryBrowserView view(starting, *dj);
    EXPECT_EQ(shown(view), QStringList()) << "the view does not wait for the tracks";
    EXPECT_FALSE(starting.tracksLoaded());
    QSignalSpy arrived(&starting, &LibraryStore::tracksChanged);
    ASSERT_TRUE(arrived.wait(5000));
    QCoreApplication::processEvents(); // the list follows the library once the turn ends
    EXPECT_EQ(shown(view), QStringList({"Alpha", "Beta"}));
}

// An import into a big library adds its tracks one by one: the list takes each in its place
// without being built again, so the operator's selection and scroll position stay, and the
// places are the ones the library gives once it is read again.
TEST_F(LibraryBrowser, FollowsTracksThatJoinLeaveAndChangeRowByRow)
{
    const int64_t pop = library->addCategory("Pop", std::nullopt).value();
    const int64_t eighties = library->addCategory("Eighties", pop).value();
    addTrack("Gamma", "Three", 200);
    addTrack("alpha", "One", 180, TrackType::music, eighties);
    LibraryBrowserView view(*library, *dj);
    view.resize(578, 300);
    view.findChild<QListView*>("list")->setCurrentIndex(view.model()->index(1, 0));
    ASSERT_EQ(view.model()->track(1).title, "Gamma");
    QSignalSpy resets(view.model(), &QAbstractItemModel::modelReset);

    // Titles whose places depend on how the list compares: case, a shared beginning, ties by
    // id, letters beyond ASCII, a full-width letter and a character beyond U+FFFF.
    const QStringList added{
        "Beta", "ALPHA", "alpha two", "Élan", "zebra", "Zebra", "Ａ", QString::fromUcs4(U"😀 Smile"), "Gamma"};
    for (const QString& title : added)
        addTrack(title, "Crew", 120);
    const auto titles = [](const std::vector<Track>& tracks) {
        QStringList list;
        for (const Track& t : tracks)
            list << t.title;
        return list;
    };
    EXPECT_EQ(resets.count(), 0);
    EXPECT_EQ(view.findChild<QListView*>("list")->currentIndex().data().toString(), "Gamma");
    test::reloadTracks(*library);
    EXPECT_EQ(shown(view), titles(library->tracks())) << "the places a read of the library gives";
    QCoreApplication::processEvents();
    resets.clear();

    // The search and the category apply to tracks that join, are refiled or leave.
    QTest::keyClicks(view.findChild<QLineEdit*>("searchField"), "AL");
    const Track late = addTrack("Finale", "Crew", 100);
    addTrack("Altogether", "Crew", 100);
    EXPECT_EQ(shown(view), QStringList({"alpha", "ALPHA", "alpha two", "Altogether", "Finale"}));
    const Track hidden = addTrack("Hidden", "Crew", 100);
    view.findChild<QLineEdit*>("searchField")->clear();
    // Built again while the tracks just added wait at the library's end for the import's
    // closing step, the list still has them in their places.
    ASSERT_FALSE(library->tracksInOrder());
    choose(view, pop);
    choose(view, std::nullopt);
    std::vector<Track> placed = library->tracks();
    std::sort(placed.begin(), placed.end(), LibraryStore::listsBefore);
    EXPECT_EQ(shown(view), titles(placed));
    choose(view, pop);
    EXPECT_EQ(shown(view), QStringList({"alpha"}));
    resets.clear();
    library->moveTracks({late.id, hidden.id}, eighties);
    EXPECT_EQ(shown(view), QStringList({"alpha", "Finale", "Hidden"}));
    library->setType({late.id}, TrackType::jingle);
    EXPECT_EQ(view.model()->track(1).type, TrackType::jingle);
    library->markPlayed(late.id);
    EXPECT_GT(view.model()->track(1).lastPlayed, 0);
    library->moveTracks({hidden.id}, std::nullopt);
    library->removeTracks({late.id});
    EXPECT_EQ(shown(view), QStringList({"alpha"}));
    EXPECT_EQ(resets.count(), 0);

    // Case is ignored beyond ASCII too: in the raw texts while a reload's are being folded, and
    // in the folded ones after.
    choose(view, std::nullopt);
    view.findChild<QLineEdit*>("searchField")->setText(QStringLiteral("\u00E9L"));
    EXPECT_EQ(shown(view), QStringList({"\u00C9lan"}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.model()->textsFolded(); }, 10000));
    view.findChild<QLineEdit*>("searchField")->setText(QStringLiteral("\u00E9LA"));
    EXPECT_EQ(shown(view), QStringList({"\u00C9lan"}));
    view.findChild<QLineEdit*>("searchField")->setText(QStringLiteral("CREW"));
    const auto crew = std::count_if(library->tracks().begin(), library->tracks().end(),
                                    [](const Track& t) { return t.artist == "Crew"; });
    EXPECT_EQ(shown(view).size(), crew);
}

TEST_F(LibraryBrowser, DoubleClicksQueueAndRowsDragTheirTrack)
{
    addTrack("Alpha", "One", 180);
    const Track beta = addTrack("Beta", "Two", 200, TrackType::jingle);
    addTrack("Gamma", "", 3725, TrackType::sermon);
    addTrack("Delta Blues For A Very Long Afternoon Drive", "The Long Named Ensemble", 241,
             TrackType::wrapper);
    LibraryBrowserView view(*library, *dj);
    view.resize(668, 300);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    test::saveScreenshot(view, QStringLiteral("onair-library-browser"));

    QListView* list = view.findChild<QListView*>("list");
    const QRect row = list->visualRect(view.model()->index(1));
    // A single click does nothing; each double-click queues the track again.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, row.center());
    EXPECT_TRUE(dj->queue().empty());
    for (int i = 0; i < 2; ++i)
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, row.center(),
                           QApplication::doubleClickInterval() + 1);
    ASSERT_EQ(dj->queue().size(), 2u);
    for (const QueueItem& item : dj->queue()) {
        EXPECT_EQ(item.track.id, beta.id);
        EXPECT_FALSE(item.isAuto);
        EXPECT_EQ(item.source, "Manual");
        EXPECT_EQ(item.transition, Transition::crossfade());
        EXPECT_TRUE(item.plannedStart.has_value()) << "the queue is re-timed";
    }
    EXPECT_NE(dj->queue()[0].id, dj->queue()[1].id);

    std::unique_ptr<QMimeData> drag(view.model()->mimeData({view.model()->index(1)}));
    EXPECT_EQ(drag->text(), "track:" + QString::number(beta.id));
    EXPECT_EQ(drag->formats(), QStringList({"text/plain"}));
}

} // namespace
} // namespace quorvane::test
