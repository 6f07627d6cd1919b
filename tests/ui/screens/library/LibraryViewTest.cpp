/*
 * Drives the library screen the way an operator does, through its tree, table, buttons, prompts
 * and menus, then checks both what the widgets show and what the stores hold. Each test first puts
 * categories and tracks into the store, calls open() to build the view on the same stores, and
 * then acts on it. File choosers are replaced by scripted answers, which must be queued before the
 * button that asks for them is pressed. Imports, folder scans and some table updates finish on
 * later turns of the event loop, so those tests wait before they check the result.
 */
#include "ScreenStation.h"
#include "Screenshots.h"

#include "core/Database.h"

#include "library/DeferredSyncTransaction.h"
#include "library/LibraryStore.h"
#include "library/WatchedFolderStore.h"
#include "scheduling/AutoDJ.h"
#include "support/ScriptedPickers.h"
#include "support/TestSignals.h"
#include "core/StationDefaults.h"
#include "ui/screens/library/CategoryListExport.h"
#include "ui/screens/library/LibraryImportBar.h"
#include "ui/screens/library/LibraryTrackPanel.h"
#include "ui/screens/library/LibraryView.h"
#include "ui/screens/library/TrackTableModel.h"
#include "ui/screens/library/WatchedFoldersButton.h"
#include "ui/toolkit/PromptSheet.h"
#include "ui/toolkit/RackBackground.h"
#include "ui/toolkit/RackTheme.h"
#include "support/LibraryTracks.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace quorvane {

// The fixture's db() reaches the station's database through this struct, which lets tests run raw
// SQL beside the stores.
struct AppStateTestAccess {
    static Database& db(const AppState& state) { return state.db(); }
};

namespace {

/// The action of a menu (or of its submenus, each opened as the operator would) with that
/// text; null when there is none.
QAction* findAction(QMenu* menu, const QString& text)
{
    // The search is depth first and the first match wins, so a text found in several submenus
    // yields the one nearest the top. An action's own text is compared before its submenu is
    // entered.
    for (QAction* action : menu->actions()) {
        if (action->text() == text)
            return action;
        if (action->menu()) {
            // A submenu that fills itself on this signal has its actions only after it. The signal
            // is sent for submenus alone: the caller must send it for the top menu when that one
            // needs refreshing.
            Q_EMIT action->menu()->aboutToShow();
            if (QAction* inner = findAction(action->menu(), text))
                return inner;
        }
    }
    return nullptr;
}

// Each test gets a fresh station, pickers and, after open(), a view. The view is declared last so
// that it is destroyed first, while the stores and pickers it was given still exist.
class LibraryViewTest : public ::testing::Test {
protected:
    test::ScreenStation station;
    test::ScriptedPickers pickers;
    std::unique_ptr<LibraryView> view;

    LibraryStore& library() { return station.stores().library; }
    AutoDJ& dj() { return station.stores().dj; }
    Database& db() { return AppStateTestAccess::db(station.state()); }
    int64_t count(const QString& sql, const DBParams& params = {})
    {
        // The first column of the first row is the answer. The query must return at least one row,
        // as SELECT COUNT(*) does even when nothing matches, because front() on an empty result is
        // undefined.
        return db().query(sql, params, [](const DBRow& r) { return r.int64(0); }).front();
    }

    LibraryView& open()
    {
        // A test may fill the store before this call or after it; rows added earlier are there
        // when the view is built. A second call would replace the view, so pointers to the old
        // one's widgets would no longer hold.
        view = std::make_unique<LibraryView>(station.stores(), &pickers);
        view->resize(1280, 720);
        view->show();
        return *view;
    }

    int64_t category(const QString& name, std::optional<int64_t> parent = std::nullopt)
    {
        // The result is dereferenced unchecked, so this helper is for names the store accepts.
        return *library().addCategory(name, parent);
    }

    // Stores a track from a ready-made analysis result, so no audio file has to be written. The
    // path is built from the title, so tests use a different title for each track. The default cue
    // points lie inside the default 180 seconds.
    Track track(const QString& title, std::optional<int64_t> category, double duration = 180,
                double cueIn = 0.5, double cueOut = 179)
    {
        AudioAnalyzer::Result info{title, "Artist " + title, "Album", duration, cueIn, cueOut};
        return *library().insertTrack("/music/" + title + ".wav", info, category, TrackType::music);
    }

    int64_t categoryID(const QString& name)
    {
        // Compares the bare name, not the full path, and returns the first match at any depth. A
        // missing name fails the test but lets it run on with -1.
        for (const LibraryCategory& c : library().categories())
            if (c.name == name)
                return c.id;
        ADD_FAILURE() << "no category " << name.toStdString();
        return -1;
    }

    /// Answers the open prompt with `text`; returns its title.
    QString answerPrompt(const QString& text)
    {
        auto* sheet = view->findChild<PromptSheet*>();
        EXPECT_NE(sheet, nullptr);
        if (!sheet)
            return {};
        // The title is read before the click, because confirming may close the sheet.
        const QString title = sheet->windowTitle();
        sheet->field()->setText(text);
        sheet->confirmButton()->click();
        // Lets events posted by the confirmation run before the caller checks the tree or the
        // store.
        QCoreApplication::processEvents();
        return title;
    }

    /// Presses the destructive button of the open confirmation; returns its text.
    QString confirm()
    {
        auto* box = view->findChild<QMessageBox*>();
        EXPECT_NE(box, nullptr);
        if (!box)
            return {};
        const QString text = box->text();
        // The button is picked by its role, so the helper does not depend on its wording.
        for (QAbstractButton* b : box->buttons())
            if (box->buttonRole(b) == QMessageBox::DestructiveRole)
                b->click();
        // Unlike a plain processEvents(), qWait also delivers deferred deletions. A box that
        // deletes itself later is therefore gone before the next confirm() looks for one, which
        // matters where a test confirms twice.
        QTest::qWait(0);
        return text;
    }

    // Row numbers hold only until the table is reset or filtered, so tests look a row up again
    // after such a change.
    int rowOf(const QString& title)
    {
        TrackTableModel* model = view->tracks()->model();
        for (int row = 0; row < model->rowCount(); ++row)
            if (model->track(row).title == title)
                return row;
        ADD_FAILURE() << "no row " << title.toStdString();
        return -1;
    }

    std::vector<int64_t> shownIDs()
    {
        std::vector<int64_t> ids;
        TrackTableModel* model = view->tracks()->model();
        for (int row = 0; row < model->rowCount(); ++row)
            ids.push_back(model->trackID(row));
        return ids;
    }

    void selectRows(std::initializer_list<int> rows, bool add = false)
    {
        // Selects through the selection model, as clicks would, so the panel hears of the change.
        // Column 0 with the Rows flag takes in the whole row. With `add` set, the earlier
        // selection stays.
        QTableView* table = view->tracks()->findChild<QTableView*>("trackTable");
        if (!add)
            table->clearSelection();
        for (int row : rows)
            table->selectionModel()->select(table->model()->index(row, 0),
                                            QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }

    // Flattens the tree depth first, each node before its children, with the ancestors' names
    // joined by slashes. Shows holding Talk holding Late gives "Shows", "Shows/Talk" and
    // "Shows/Talk/Late": the inner call returns "Talk/Late" and the outer one puts "Shows/" in
    // front.
    QStringList treeNames(const QModelIndex& parent = {})
    {
        QStringList names;
        QAbstractItemModel* model = view->tree()->model();
        for (int row = 0; row < model->rowCount(parent); ++row) {
            const QModelIndex index = model->index(row, 0, parent);
            names.append(index.data().toString());
            for (const QString& child : treeNames(index))
                names.append(index.data().toString() + "/" + child);
        }
        return names;
    }
};

TEST_F(LibraryViewTest, EditKeysFollowTheTreeAndTheSelectionSuggestsAnImportType)
{
    open();
    struct Case {
        const char* what;
        std::optional<int64_t> node;
        bool enabled;
        TrackType type;
    };
    // The cases run in order on one view, and the import type carries over from one to the next.
    // Jingles sets it to jingle, and the two later cases expect jingle because their nodes suggest
    // nothing. Reordering them would change the expected values.
    const Case cases[] = {
        {"nothing at the first show", std::nullopt, false, TrackType::music},
        {"a category named for jingles", categoryID("Jingles"), true, TrackType::jingle},
        {"All Tracks keeps the type", LibraryView::kAllTracks, false, TrackType::jingle},
        {"a category with no suggestion keeps it", category("Evening"), true, TrackType::jingle},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The first case has no node and skips this call, so it checks the view just as it opened.
        if (c.node)
            view->setSelectedNode(c.node);
        // Subcategories and the category menu need a real category to act on, so they are off for
        // no selection and for All Tracks. A new top-level category needs none, so its key stays
        // on.
        EXPECT_EQ(view->findChild<QPushButton*>("newSubcategory")->isEnabled(), c.enabled);
        EXPECT_EQ(view->findChild<QPushButton*>("categoryMenu")->isEnabled(), c.enabled);
        EXPECT_TRUE(view->findChild<QPushButton*>("newCategory")->isEnabled());
        EXPECT_EQ(view->findChild<LibraryImportBar*>()->importType(), c.type);
        EXPECT_EQ(view->findChild<LibraryImportBar*>()->findChild<QComboBox*>("importType")->currentText(),
                  label(c.type));
    }
}

TEST_F(LibraryViewTest, PromptsCreateAndRenameCategories)
{
    const int64_t shows = category("Shows");
    const int64_t talk = category("Talk", shows);
    open();
    view->setSelectedNode(talk);

    view->promptNewSubcategory();
    // The prompt names the parent by its full path. The typed name has spaces around it, and the
    // lookup of "Late" below succeeds only if they were trimmed.
    EXPECT_EQ(answerPrompt("  Late  "), "New subcategory in \u201CShows \u203A Talk\u201D");
    const int64_t late = categoryID("Late");
    EXPECT_EQ(view->selectedNode(), late) << "a new subcategory becomes the selection";
    EXPECT_TRUE(treeNames().contains("Shows/Talk/Late"));
    // The selected node and the tree's current index are checked apart, since the tree could be
    // rebuilt without its highlight following the selection.
    ASSERT_TRUE(view->tree()->currentIndex().isValid());
    EXPECT_EQ(view->tree()->currentIndex().data().toString(), "Late");

    view->promptNewCategory();
    answerPrompt("Archive");
    EXPECT_EQ(view->selectedNode(), late) << "a new top-level category keeps the selection";
    EXPECT_TRUE(treeNames().contains("Archive"));

    view->promptRename();
    auto* sheet = view->findChild<PromptSheet*>();
    ASSERT_NE(sheet, nullptr);
    // The rename prompt opens with the present name in its field.
    EXPECT_EQ(sheet->field()->text(), "Late");
    answerPrompt("Overnight");
    EXPECT_TRUE(treeNames().contains("Shows/Talk/Overnight"));
    EXPECT_EQ(view->tree()->currentIndex().data().toString(), "Overnight")
        << "the selection survives the rebuild";
}

TEST_F(LibraryViewTest, DeletingACategoryKeepsItsTracksUncategorised)
{
    const int64_t shows = category("Shows");
    const int64_t talk = category("Talk", shows);
    const Track kept = track("Kept", talk);
    int changes = 0;
    // Counts the store's announcements; one is expected for each of the two confirmed deletions.
    QObject::connect(&library(), &LibraryStore::categoriesDeleted, [&] { ++changes; });
    open();
    view->setSelectedNode(talk);
    view->tree()->expandAll();

    // The child goes first and then its parent. The track sat in Talk, so it has to outlive both
    // deletions and end with no category, shown as a dash.
    view->confirmDeleteCategory();
    EXPECT_EQ(confirm(), "Delete \u201CShows \u203A Talk\u201D?");
    view->setSelectedNode(shows);
    view->confirmDeleteCategory();
    EXPECT_EQ(confirm(), "Delete \u201CShows\u201D?");

    EXPECT_EQ(changes, 2);
    EXPECT_EQ(view->selectedNode(), std::nullopt);
    EXPECT_FALSE(view->tree()->selectionModel()->hasSelection());
    EXPECT_FALSE(treeNames().contains("Shows"));
    EXPECT_EQ(shownIDs(), std::vector<int64_t>{kept.id}) << "the whole library is shown again";
    EXPECT_EQ(view->tracks()->model()->cellText(0, TrackTableModel::kCategory), "\u2014");
}

TEST_F(LibraryViewTest, DeletingTheLibraryLeavesOnlyAllTracks)
{
    // Music is one of the starting categories: the lookup finds it although the test never adds
    // it.
    track("Song", categoryID("Music"));
    open();
    view->setSelectedNode(categoryID("Music"));
    // A row is selected before the deletion so the test can show that the pick, and the key that
    // depends on it, are cleared along with the tracks.
    selectRows({0});
    view->confirmDeleteLibrary();
    EXPECT_EQ(confirm(), "Delete the entire library?");
    EXPECT_EQ(treeNames(), QStringList{"All Tracks"});
    EXPECT_EQ(view->tracks()->model()->rowCount(), 0);
    EXPECT_EQ(view->selectedNode(), std::nullopt);
    EXPECT_TRUE(view->tracks()->selection().isEmpty());
    EXPECT_FALSE(view->findChild<QPushButton*>("removeSelected")->isEnabled());
    // Asks the database itself, since an empty tree alone would not prove that the table has no
    // rows.
    EXPECT_EQ(count("SELECT COUNT(*) FROM categories"), 0) << "the starting categories are not recreated";
}

TEST_F(LibraryViewTest, CellsShowTheTracksFields)
{
    const int64_t known = category("Known");
    // 3725.4 seconds is 62 minutes (3720 seconds) and 5.4 seconds, shown as "62:05": minutes run
    // past 60 without an hours part, and the fraction is dropped. The cue-in of 1.234 is shown to
    // two decimals.
    AudioAnalyzer::Result info{"Long", "Someone", "Record", 3725.4, 1.234, -1};
    library().insertTrack("/music/long.wav", info, known, TrackType::sermon);
    track("Ended", std::nullopt, 60, 0, 0);
    open();
    TrackTableModel* model = view->tracks()->model();
    ASSERT_EQ(model->rowCount(), 2);
    const int longRow = rowOf("Long");
    const int endedRow = rowOf("Ended");
    EXPECT_EQ(model->cellText(longRow, TrackTableModel::kType), "Program");
    EXPECT_EQ(model->cellText(longRow, TrackTableModel::kStart), "1.23s");
    EXPECT_EQ(model->cellText(longRow, TrackTableModel::kLength), "62:05");
    EXPECT_EQ(model->cellText(longRow, TrackTableModel::kEnd), "\u2014") << "cue-out -1";
    EXPECT_EQ(model->cellText(endedRow, TrackTableModel::kEnd), "\u2014") << "cue-out 0";
    EXPECT_EQ(model->cellText(longRow, TrackTableModel::kCategory), "Known");
    EXPECT_EQ(model->cellText(endedRow, TrackTableModel::kCategory), "\u2014") << "no category";

    // A category id the store does not know (the row points past every category).
    db().exec("PRAGMA foreign_keys=OFF");
    // No category has id 999, so the foreign key check has to be off for this update to pass. The
    // raw SQL goes past the store, which is why its tracks are reloaded afterwards. An unknown id
    // reads "Uncategorised", while a track with no category shows a dash.
    db().exec("UPDATE tracks SET category_id=999 WHERE title='Ended'");
    db().exec("PRAGMA foreign_keys=ON");
    test::reloadTracks(library());
    EXPECT_EQ(model->cellText(rowOf("Ended"), TrackTableModel::kCategory), "Uncategorised");
    EXPECT_EQ(view->tracks()->findChild<QLabel*>("trackCount")->text(), "2 TRACKS");
}

TEST_F(LibraryViewTest, AddToQueueFollowsTheTableOrderAndDragsCarryEveryRow)
{
    const Track a = track("A", std::nullopt);
    const Track b = track("B", std::nullopt);
    const Track c = track("C", std::nullopt);
    open();
    dj().setQueue({});

    // The ids arrive as C, A, B and an unknown one. The queue must come out as A, B, C, in the
    // order of the table's rows, with the unknown id dropped.
    view->tracks()->addToQueue({c.id, a.id, b.id, 999999});
    const std::vector<QueueItem>& queue = dj().queue();
    ASSERT_EQ(queue.size(), 3u);
    EXPECT_EQ(queue[0].track.id, a.id);
    EXPECT_EQ(queue[1].track.id, b.id);
    EXPECT_EQ(queue[2].track.id, c.id);
    for (const QueueItem& item : queue) {
        EXPECT_FALSE(item.isAuto);
        EXPECT_EQ(item.source, "Manual");
        EXPECT_EQ(item.transition, Transition::crossfade());
        EXPECT_FALSE(item.hardAt);
    }
    EXPECT_TRUE(queue[2].plannedStart) << "the queue is re-timed";

    TrackTableModel* model = view->tracks()->model();
    // Three cells on two rows: row 2 appears twice and comes first. The text must name each row
    // once, from the top down, so it reads A and then C. The caller owns the returned data.
    std::unique_ptr<QMimeData> drag(
        model->mimeData({model->index(2, 3), model->index(0, 1), model->index(2, 0)}));
    EXPECT_EQ(drag->text(), QString("track:%1\ntrack:%2").arg(a.id).arg(c.id));
    dj().setQueue({});
    // Feeds the dragged text back through the drop handler, one line per track, to show that both
    // sides agree on the format.
    dj().handleDrop(drag->text().split('\n'));
    ASSERT_EQ(dj().queue().size(), 2u);
    EXPECT_EQ(dj().queue()[1].track.id, c.id);
}

TEST_F(LibraryViewTest, TheRowMenuRetagsMovesAndRemoves)
{
    const int64_t target = category("Target & Co");
    const Track a = track("A", std::nullopt);
    const Track b = track("B", std::nullopt);
    const Track c = track("C", std::nullopt);
    open();
    QTableView* table = view->tracks()->findChild<QTableView*>("trackTable");
    selectRows({0, 2});
    // The points are taken once and used again for later menus. That works because retagging and
    // moving leave A and B on their rows.
    const QPoint onA = table->visualRect(table->model()->index(0, 0)).center();
    const QPoint onB = table->visualRect(table->model()->index(1, 0)).center();

    // The caller owns each menu. An action found in it dies with the menu, so actions are looked
    // up again after every reset.
    std::unique_ptr<QMenu> menu(view->tracks()->menuAt(onA));
    findAction(menu.get(), "Jingle")->trigger();
    EXPECT_EQ(library().track(a.id)->type, TrackType::jingle);
    EXPECT_EQ(library().track(c.id)->type, TrackType::jingle)
        << "a menu on a selected row acts on the selection";
    EXPECT_EQ(library().track(b.id)->type, TrackType::music);

    menu.reset(view->tracks()->menuAt(onB));
    QAction* move = findAction(menu.get(), "Target && Co");
    ASSERT_NE(move, nullptr) << "names are escaped so an ampersand shows";
    move->trigger();
    EXPECT_EQ(library().track(b.id)->categoryID, target) << "a menu on another row acts on that row";
    // A was still selected when the menu opened on B, yet it must not move with it.
    EXPECT_EQ(library().track(a.id)->categoryID, std::nullopt);

    menu.reset(view->tracks()->menuAt(onA));
    findAction(menu.get(), "Remove from Library")->trigger();
    EXPECT_FALSE(library().track(a.id));
    EXPECT_FALSE(library().track(c.id));
    EXPECT_TRUE(library().track(b.id));
    EXPECT_TRUE(view->tracks()->selection().isEmpty());
}

TEST_F(LibraryViewTest, RemoveSelectedActsOnlyOnTheRowsShown)
{
    const int64_t rock = category("Rock");
    const int64_t jazz = category("Jazz");
    const Track loud = track("Loud", rock);
    const Track smooth = track("Smooth", jazz);
    open();
    EXPECT_FALSE(view->findChild<QPushButton*>("removeSelected")->isEnabled());
    view->setSelectedNode(rock);
    selectRows({0});
    EXPECT_TRUE(view->findChild<QPushButton*>("removeSelected")->isEnabled());

    // The pick on Loud is kept but its row is no longer shown, and the key follows the shown picks
    // alone.
    view->setSelectedNode(jazz);
    EXPECT_FALSE(view->findChild<QPushButton*>("removeSelected")->isEnabled()) << "no picked row is in sight";
    // Qt ignores click() on a disabled button, so nothing may be removed here.
    view->findChild<QPushButton*>("removeSelected")->click();
    EXPECT_TRUE(library().track(loud.id)) << "a hidden pick is never removed";

    view->setSelectedNode(rock);
    EXPECT_EQ(view->tracks()->shownSelection(), QSet<int64_t>{loud.id}) << "the pick survives the round trip";
    view->setSelectedNode(LibraryView::kAllTracks);
    // Adds Smooth to the pick carried over from Rock, so the selection holds two tracks and the
    // Jazz list below shows just one of them.
    selectRows({rowOf("Smooth")}, true);
    EXPECT_EQ(view->tracks()->selection(), (QSet<int64_t>{loud.id, smooth.id}));
    view->setSelectedNode(jazz);
    EXPECT_TRUE(view->findChild<QPushButton*>("removeSelected")->isEnabled());
    view->findChild<QPushButton*>("removeSelected")->click();
    EXPECT_FALSE(library().track(smooth.id));
    EXPECT_TRUE(library().track(loud.id));
    // Removing the shown pick also drops the hidden one: Loud stays in the library but is no
    // longer selected.
    EXPECT_TRUE(view->tracks()->selection().isEmpty());
    EXPECT_FALSE(view->findChild<QPushButton*>("removeSelected")->isEnabled());
}

TEST_F(LibraryViewTest, ImportsReachTheLibraryWithTheScreensChoicesAndTheFooterFollows)
{
    // One file lies on its own, one in In/Live and one a level deeper, so the folder import has a
    // tree to turn into nested categories.
    QDir().mkpath(station.folder().path("In/Live/Encores"));
    ASSERT_TRUE(
        test::writeWav(station.folder().path("one.wav"), {test::signals::sine(440, 1.0, 22050)}, 22050));
    ASSERT_TRUE(test::writeWav(station.folder().path("In/Live/two.wav"),
                               {test::signals::sine(440, 1.0, 22050)}, 22050));
    ASSERT_TRUE(test::writeWav(station.folder().path("In/Live/Encores/three.wav"),
                               {test::signals::sine(440, 1.0, 22050)}, 22050));
    const int64_t shows = category("Shows");
    open();
    view->setSelectedNode(shows);
    view->findChild<LibraryImportBar*>()->setImportType(TrackType::theme);
    QLabel* status = view->tracks()->findChild<QLabel*>("trackStatus");
    EXPECT_EQ(status->text(), "");

    pickers.answer({station.folder().path("one.wav")});
    view->findChild<QPushButton*>("importTrack")->click();
    // Checked straight after the click, before the event loop has run, so no file has been counted
    // yet.
    EXPECT_EQ(status->text(), "IMPORTING 0 / 1\u2026");
    ASSERT_TRUE(QTest::qWaitFor([&] { return library().importer().importStatus().isEmpty(); }, 30000));
    ASSERT_EQ(library().tracks().size(), 1u);
    EXPECT_EQ(library().tracks()[0].categoryID, shows);
    EXPECT_EQ(library().tracks()[0].type, TrackType::theme);

    pickers.answer({station.folder().path("In/Live")});
    view->findChild<QPushButton*>("importFolders")->click();
    EXPECT_EQ(pickers.calls().back().arguments, QStringList{"Import"});
    // An empty status alone would not prove that the table has caught up, so the wait also asks
    // for all three rows.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return shownIDs().size() == 3 && library().importer().importStatus().isEmpty(); }, 30000));
    // One separator in the path means the last row belongs to "Shows › Live", not to Encores,
    // whose path has two.
    EXPECT_EQ(library().path(library().track(shownIDs().back())->categoryID).count("\u203A"), 1);
    QStringList paths;
    for (const Track& t : library().tracks())
        paths.append(library().path(t.categoryID));
    paths.sort();
    // The chosen folder becomes a subcategory of the selected category, and its own subfolder one
    // below that. Shows stays selected throughout, so its list also takes in the tracks of its
    // subcategories.
    EXPECT_EQ(paths, (QStringList{"Shows", "Shows \u203A Live", "Shows \u203A Live \u203A Encores"}));
    EXPECT_EQ(shownIDs().size(), 3u);

    // A scan shows its own line while it walks, then the store's report.
    pickers.answer({station.folder().path("In")});
    view->findChild<QPushButton*>("watchFolder")->click();
    EXPECT_EQ(status->text(), "SCANNING WATCHED FOLDERS\u2026");
    // The scan can hand files to the importer, so its end is awaited first and then the
    // importer's, before the footer is compared.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !station.stores().watchedFolders.scanning(); }, 30000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return library().importer().importStatus().isEmpty(); }, 30000));
    EXPECT_EQ(status->text(), station.stores().watchedFolders.status());
    EXPECT_FALSE(status->text().isEmpty());
}

TEST_F(LibraryViewTest, AnImportWhoseTracksCouldNotBeStoredSaysHowManyOnTheFooter)
{
    for (const char* name : {"a.wav", "b.wav"})
        ASSERT_TRUE(
            test::writeWav(station.folder().path(name), {test::signals::sine(440, 1.0, 22050)}, 22050));
    open();
    QLabel* status = view->tracks()->findChild<QLabel*>("trackStatus");
    {
        // Commits fail while this object lives. The wait sits inside the block so that the whole
        // import runs under the failure. The import status still empties at the end, even though
        // nothing was stored.
        DeferredSyncTransaction::FailingCommitForTesting fullDisk;
        pickers.answer({station.folder().path("a.wav"), station.folder().path("b.wav")});
        view->findChild<QPushButton*>("importTrack")->click();
        ASSERT_TRUE(QTest::qWaitFor([&] { return library().importer().importStatus().isEmpty(); }, 30000));
    }
    EXPECT_TRUE(status->text().startsWith("2 of the imported tracks could not be stored"))
        << status->text().toStdString();
    EXPECT_EQ(shownIDs().size(), 0u);
}

// An import announces every track it adds, many in one turn of the event loop: the table
// follows them all with one reset, and meanwhile its rows stay true to the store.
TEST_F(LibraryViewTest, TracksAddedInOneTurnResetTheTableOnceAndAllShow)
{
    const Track first = track("First", std::nullopt);
    const Track second = track("Second", std::nullopt);
    open();
    view->setSelectedNode(LibraryView::kAllTracks);
    TrackTableModel* model = view->tracks()->model();
    int resets = 0;
    // Connected after the view is open and the node chosen, so the resets caused by setting up are
    // not counted.
    QObject::connect(model, &QAbstractItemModel::modelReset, [&] { ++resets; });

    std::vector<int64_t> added;
    for (int i = 0; i < 50; ++i)
        added.push_back(track(QStringLiteral("New %1").arg(i), std::nullopt).id);
    // A track taken away before the table's turn: its row shows nothing, and queueing it adds
    // nothing, rather than reading a place in the store's list that holds another track now.
    library().removeTracks({first.id});
    // The event loop has not turned since the tracks were added, so the table still has its two
    // old rows. First is gone from the store and reads empty. Second must still show its own
    // title, although its place in the store's list has moved.
    EXPECT_EQ(resets, 0);
    ASSERT_EQ(model->rowCount(), 2);
    EXPECT_EQ(model->cellText(0, TrackTableModel::kTitle), "");
    EXPECT_EQ(model->cellText(1, TrackTableModel::kTitle), "Second");
    view->tracks()->addToQueue({first.id});
    EXPECT_TRUE(dj().queue().empty());

    QTest::qWait(0);
    EXPECT_EQ(resets, 1);
    // 50 new tracks and Second make 51. Both lists are sorted before they are compared, because
    // the check is about which tracks are shown and not their order.
    std::vector<int64_t> expected{second.id};
    expected.insert(expected.end(), added.begin(), added.end());
    std::vector<int64_t> shown = shownIDs();
    std::sort(shown.begin(), shown.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(shown, expected);
    EXPECT_EQ(view->tracks()->findChild<QLabel*>("trackCount")->text(), "51 TRACKS");

    // The operator's own change shows at once.
    selectRows({rowOf("Second")});
    view->tracks()->removeSelected();
    // No wait comes before this check: removing through the panel resets the table within the
    // call, and 51 rows become 50.
    EXPECT_EQ(resets, 2);
    EXPECT_EQ(model->rowCount(), 50);
}

TEST_F(LibraryViewTest, WatchingFoldersAndTheirMenu)
{
    WatchedFolderStore& watched = station.stores().watchedFolders;
    QDir().mkpath(station.folder().path("Here"));
    QDir().mkpath(station.folder().path("There"));
    open();
    auto* menuButton = view->findChild<LibraryImportBar*>()->findChild<WatchedFoldersButton*>();
    EXPECT_EQ(menuButton->text(), "Watching");

    view->setSelectedNode(LibraryView::kAllTracks);
    // Here is given with a trailing slash, which the stored path must not keep. Gone is never
    // created on disk, yet it is still added and counted.
    pickers.answer(
        {station.folder().path("Here") + "/", station.folder().path("There"), station.folder().path("Gone")});
    view->findChild<QPushButton*>("watchFolder")->click();
    EXPECT_EQ(pickers.calls().back().arguments, QStringList{"Watch"})
        << "the chooser asks for folders to watch";
    EXPECT_EQ(menuButton->text(), "Watching 3");
    EXPECT_EQ(count("SELECT COUNT(*) FROM watched_folders WHERE category_id IS NULL"), 3);
    EXPECT_EQ(count("SELECT COUNT(*) FROM watched_folders WHERE path=?", {station.folder().path("Here")}), 1)
        << "the path is standardised";
    ASSERT_TRUE(QTest::qWaitFor([&] { return !watched.scanning(); }, 30000));

    QMenu* menu = menuButton->menu();
    // Sent by hand in place of opening the menu, so that its entries reflect the folders just
    // added.
    Q_EMIT menu->aboutToShow();
    QStringList titles;
    QStringList marked;
    for (QAction* a : menu->actions())
        if (a->menu()) {
            // Keeps the part of the title before the dash, so the comparison does not depend on
            // what follows the folder's name.
            titles.append(a->text().section(" \u2014 ", 0, 0));
            if (!a->icon().isNull())
                marked.append(titles.back());
        }
    // The folders are listed by name, not in the order they were picked.
    EXPECT_EQ(titles, (QStringList{"Scan automatically", "Gone", "Here", "There"}));
    EXPECT_EQ(marked, QStringList{"Gone"}) << "the folder no longer there carries the warning mark";
    EXPECT_NE(findAction(menu, "Into: Any category"), nullptr);
    EXPECT_TRUE(findAction(menu, "Rescan Now")->isEnabled());

    // Counts the store's running timers that have the check interval, so other timers it may own
    // do not disturb the result.
    const auto activeTimers = [&] {
        int n = 0;
        for (QTimer* t : watched.findChildren<QTimer*>())
            n += t->isActive() && t->interval() == WatchedFolderStore::kCheckMs;
        return n;
    };
    findAction(menu, "Every 30 minutes")->trigger();
    EXPECT_EQ(settings::watchScanMinutes.read(), 30);
    // One timer runs for a 30 minute setting, and its interval is the fixed kCheckMs, not the
    // chosen period. Off must leave none running.
    EXPECT_EQ(activeTimers(), 1);
    Q_EMIT menu->aboutToShow();
    findAction(menu, "Off \u2014 manual only")->trigger();
    EXPECT_EQ(settings::watchScanMinutes.read(), 0);
    EXPECT_EQ(activeTimers(), 0);
    Q_EMIT menu->aboutToShow();
    EXPECT_TRUE(findAction(menu, "Off \u2014 manual only")->isChecked());

    // findAction returns the first match from the top, so one folder is dropped and the count
    // falls from 3 to 2.
    findAction(menu, "Stop Watching")->trigger();
    EXPECT_EQ(menuButton->text(), "Watching 2");
}

TEST_F(LibraryViewTest, TheCategoryListSortsByCodePoint)
{
    const QString composed = QStringLiteral("\u00C9t\u00E9");
    const QString decomposed = QStringLiteral("E\u0301te\u0301");
    struct Case {
        const char* what;
        std::vector<CategoryChoice> paths;
        QString text;
    };
    // "Z" is 0x5A and "a" is 0x61, so Zed comes before apple. In the last case F (0x46) comes
    // before the composed É (0xC9). Sorted in decomposed form, its plain E (0x45) would come
    // before F instead. The output is composed throughout, whichever form went in, and an empty
    // list still gives one newline.
    const Case cases[] = {
        {"upper case first", {{1, "apple"}, {2, "Zed"}}, "Zed\napple\n"},
        {"nothing", {}, "\n"},
        {"composed and decomposed sort as one",
         {{1, decomposed + " \u203A B"}, {2, "F"}, {3, composed + " \u203A A"}},
         "F\n" + composed + " \u203A A\n" + composed + " \u203A B\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(CategoryListExport::text(c.paths), c.text);
    }
}

TEST_F(LibraryViewTest, ExportingTheCategoryListWritesTheFileOrSaysWhyNot)
{
    // Clears the starting categories, so the exported file holds just the two added below.
    library().deleteEntireLibrary();
    category("apple");
    category("Zed");
    open();
    const QString target = station.folder().path("list.txt");
    pickers.answer({target});
    view->exportCategoryList();
    // The chooser is offered a default file name.
    EXPECT_EQ(pickers.calls().back().arguments, QStringList{"Category List.txt"});
    QFile file(target);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "Zed\napple\n");
    EXPECT_EQ(view->findChild<QMessageBox*>(), nullptr);

    // The path goes on below list.txt, which is a plain file and not a folder, so the file cannot
    // be created there.
    pickers.answer({target + "/inside a file.txt"});
    view->exportCategoryList();
    auto* alert = view->findChild<QMessageBox*>();
    ASSERT_NE(alert, nullptr);
    EXPECT_TRUE(alert->text().startsWith("Couldn't save: ")) << alert->text().toStdString();
    // The alert must give a reason after the prefix, not the prefix alone.
    EXPECT_GT(alert->text().size(), QString("Couldn't save: ").size());
}

TEST_F(LibraryViewTest, Screenshot)
{
    if (!test::screenshotsWanted())
        GTEST_SKIP() << "pictures for make screenshots only";
    library().deleteEntireLibrary();
    const int64_t music = category("Music");
    const int64_t rock = category("Rock", music);
    const int64_t classic = category("Classic Rock", rock);
    category("Jazz", music);
    const int64_t jingles = category("Jingles");
    category("Station IDs", jingles);
    const QStringList artists = {"The Harbour Lights", "Nina Vale", "Copper Field", "Owl & Anchor"};
    // The remainders spread the tracks over four artists, three albums, two categories and two
    // types, the same way on each run. Cue-out stays below the length throughout: 148 against 150
    // for the first track, 281 against 288.7 for the last.
    for (int i = 0; i < 20; ++i) {
        AudioAnalyzer::Result info{QString("Song number %1 with a longer title").arg(i + 1),
                                   artists[i % 4],
                                   QString("Album %1").arg(i % 3 + 1),
                                   150.0 + i * 7.3,
                                   0.04 * i,
                                   148.0 + i * 7};
        library().insertTrack(QString("/music/%1.wav").arg(i), info, i % 3 == 0 ? classic : rock,
                              i % 5 == 0 ? TrackType::jingle : TrackType::music);
    }
    RackTheme::apply(*qApp);
    RackBackground window;
    window.resize(1280, 720);
    open();
    // The view moves into a window with the rack background so that the picture shows both. The
    // window becomes its Qt parent while the fixture's unique_ptr still owns it.
    view->setParent(&window);
    (new QVBoxLayout(&window))->addWidget(view.get());
    window.show();
    view->setSelectedNode(rock);
    view->tree()->expandAll();
    selectRows({1});
    test::expectScreenshot(window, "library");
    // Takes the view back before the window goes out of scope. The window's destructor would
    // otherwise delete it as a child, and the fixture would then delete it a second time.
    view->setParent(nullptr);
}

} // namespace
} // namespace quorvane
