/*
 * Shows the real main window on a temporary station and questions Qt's accessibility layer about
 * what is on it. interactiveWidgets() picks the controls that show, unreachable() turns each miss
 * into a line of text, and the tests compare that text with an empty string, so a failure names
 * the widgets at fault. The tests differ in how they bring controls up: tabs pressed through
 * accessibility, sheets opened by signals or clicks, a server selected in its list. Hidden widgets
 * are skipped, so a screen or sheet has to be showing before it is checked.
 */
#include "app/MainWindow.h"
#include "station/AppState.h"
#include "support/TempStation.h"
#include "ui/screens/ContentView.h"
#include "scheduling/ClockStore.h"
#include "streaming/StreamingHub.h"
#include "ui/screens/onair/CartWallView.h"
#include "ui/screens/scheduling/ClockEditorView.h"
#include "ui/screens/streaming/StreamingView.h"
#include "ui/screens/shell/AppTab.h"
#include "ui/toolkit/RackTabBar.h"
#include "ui/toolkit/RackTheme.h"
#include "ui/toolkit/VFader.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

using namespace quorvane;

namespace {

/// The controls under `root` that the operator can reach and work: keys, pickers, steppers,
/// fields, faders, lists and tab strips, shown at the moment. The inner parts of a control
/// (a spin box's field, a scroll area's bars) belong to the control.
QList<QWidget*> interactiveWidgets(QWidget* root)
{
    // The search is recursive, so nested controls need no walk of their own. isVisible() is also
    // false under a hidden ancestor, which leaves out pages that are not showing.
    QList<QWidget*> found;
    for (QWidget* w : root->findChildren<QWidget*>()) {
        // A list's header and bars belong to the list.
        if (!w->isVisible() || qobject_cast<QScrollBar*>(w) || qobject_cast<QHeaderView*>(w))
            continue;
        // Only the direct parent is tested: the field of a spin box or an editable combo box is
        // its immediate child, as is the button a line edit shows for an action.
        const QWidget* parent = w->parentWidget();
        if (qobject_cast<const QAbstractSpinBox*>(parent) || qobject_cast<const QComboBox*>(parent) ||
            qobject_cast<const QLineEdit*>(parent))
            continue;
        // A widget of a class that matches none of these is passed over silently, so a new kind of
        // custom control must be added here to be checked at all.
        if (qobject_cast<QAbstractButton*>(w) || qobject_cast<QComboBox*>(w) ||
            qobject_cast<QAbstractSpinBox*>(w) || qobject_cast<QLineEdit*>(w) ||
            qobject_cast<QAbstractSlider*>(w) || qobject_cast<VFader*>(w) ||
            qobject_cast<QAbstractItemView*>(w) || qobject_cast<RackTabBar*>(w))
            found << w;
    }
    return found;
}

/// The widget's class and the object names from it up to its screen, to find it by.
std::string describe(const QWidget* w)
{
    // The loop starts at the widget itself, and unnamed ancestors leave no trace: a QPushButton
    // named "play" on a screen named "deck" gives "QPushButton in play in deck".
    QString path = QString::fromLatin1(w->metaObject()->className());
    for (const QObject* o = w; o; o = o->parent())
        if (!o->objectName().isEmpty())
            path += QStringLiteral(" in ") + o->objectName();
    return path.toStdString();
}

/// What assistive technology misses in `root`, one line each: a control without an
/// accessible name, an enabled key it cannot press. Empty when it misses nothing. A tab
/// strip is named by its tabs, which the tab walk checks.
std::string unreachable(QWidget* root)
{
    QStringList missing;
    for (QWidget* w : interactiveWidgets(root)) {
        QAccessibleInterface* access = QAccessible::queryAccessibleInterface(w);
        // A control without any interface counts as nameless, a tab strip included; the exemption
        // for strips covers only an empty name.
        if (!access ||
            (access->text(QAccessible::Name).trimmed().isEmpty() && !qobject_cast<RackTabBar*>(w))) {
            // Moving on here gives a nameless control a single line and keeps a null interface
            // away from the action check below.
            missing << QString::fromStdString(describe(w)) + QStringLiteral(": no name");
            continue;
        }
        if (qobject_cast<QAbstractButton*>(w) && w->isEnabled()) {
            // Qt's own buttons offer toggle when checkable and show-menu when they open a menu, in
            // place of press, so one of the three is enough. Without an action interface the list
            // is empty and the button is reported.
            const QAccessibleActionInterface* actions = access->actionInterface();
            const QStringList names = actions ? actions->actionNames() : QStringList();
            if (!names.contains(QAccessibleActionInterface::pressAction()) &&
                !names.contains(QAccessibleActionInterface::toggleAction()) &&
                !names.contains(QAccessibleActionInterface::showMenuAction()))
                missing << QString::fromStdString(describe(w)) + QStringLiteral(": no press action");
        }
    }
    return missing.join(QLatin1Char('\n')).toStdString();
}

/// The sheets and dialogs open over the window.
QList<QDialog*> openSheets()
{
    // A dialog is a window of its own even when it has a parent, so it is found among the
    // top-level widgets. One that was built but is still hidden does not count as open.
    QList<QDialog*> sheets;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* dialog = qobject_cast<QDialog*>(w); dialog && dialog->isVisible())
            sheets << dialog;
    return sheets;
}

// Gives each test a fresh station with the window already exposed. A fatal failure in SetUp()
// skips the test body, so the tests use content without checking it again.
class AccessibilityWalk : public ::testing::Test {
protected:
    void SetUp() override
    {
        RackTheme::apply(*qApp);
        window = std::make_unique<MainWindow>(state);
        window->resize(1360, 840);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        content = window->findChild<ContentView*>();
        ASSERT_TRUE(content);
    }
    void TearDown() override
    {
        // The application object outlives the fixture, so its style sheet is cleared for the tests
        // that follow; with the window gone first, none of its widgets are restyled.
        window.reset();
        qApp->setStyleSheet(QString());
    }

    /// Opens each sheet a screen offers (through `open`), checks it, and closes it.
    void walkSheet(const char* name, const std::function<void()>& open)
    {
        SCOPED_TRACE(name);
        // Sheets already open are remembered, so that only one that appears after open() is taken
        // as the new sheet.
        const QList<QDialog*> before = openSheets();
        open();
        QDialog* sheet = nullptr;
        // Waiting runs the event loop, which allows for a sheet that shows later. open() itself
        // must return while the sheet is up: a dialog run with exec() would hold the walk until it
        // closed.
        ASSERT_TRUE(QTest::qWaitFor([&] {
            for (QDialog* d : openSheets())
                if (!before.contains(d))
                    sheet = d;
            return sheet != nullptr;
        })) << "the sheet opens";
        EXPECT_EQ(unreachable(sheet), "");
        // The sheet is destroyed even when the check above failed, so it cannot cover the next
        // one. If no sheet opens, the assertion leaves only this helper and the test goes on to
        // its next sheet.
        delete sheet;
    }

    // Members are destroyed in reverse order, so the station's folders outlast the AppState that
    // has its database open in them.
    test::TempStation station;
    AppState state;
    std::unique_ptr<MainWindow> window;
    ContentView* content = nullptr;
};

TEST_F(AccessibilityWalk, EveryTabIsAPageTabThatPressesAndEveryControlOnItsScreenHasAName)
{
    QAccessibleInterface* strip = QAccessible::queryAccessibleInterface(content->tabBar());
    ASSERT_TRUE(strip);
    EXPECT_EQ(strip->role(), QAccessible::PageTabList);
    // Fatal, because the loop below uses the same index for the strip's children and for the list
    // of tabs.
    ASSERT_EQ(strip->childCount(), kAppTabCount);

    // From the last tab back, so that every press changes the screen.
    for (int i = kAppTabCount - 1; i >= 0; --i) {
        const AppTab tab = allAppTabs()[size_t(i)];
        SCOPED_TRACE(stripLabel(tab).toStdString());
        QAccessibleInterface* page = strip->child(i);
        ASSERT_TRUE(page);
        EXPECT_EQ(page->role(), QAccessible::PageTab);
        EXPECT_EQ(page->text(QAccessible::Name), stripLabel(tab));
        EXPECT_EQ(strip->indexOfChild(page), i);
        // Both rect() and childAt() use screen coordinates. Interfaces are compared by pointer, so
        // the strip must hand out the same object for a tab each time.
        EXPECT_TRUE(strip->childAt(page->rect().center().x(), page->rect().center().y()) == page);
        QAccessibleActionInterface* actions = page->actionInterface();
        ASSERT_TRUE(actions);
        ASSERT_TRUE(actions->actionNames().contains(QAccessibleActionInterface::pressAction()));
        actions->doAction(QAccessibleActionInterface::pressAction());
        // Checked before any events are processed: the press has to change the tab within
        // doAction().
        ASSERT_EQ(content->tab(), tab) << "the press through assistive technology changes the tab";
        EXPECT_TRUE(page->state().selected);
        // Lets the new screen's pending events run before its controls are collected.
        QApplication::processEvents();

        EXPECT_EQ(unreachable(window.get()), "") << "on the screen and the bar around it";
    }
}

TEST_F(AccessibilityWalk, EveryControlOnTheSheetsTheScreensOpenHasAName)
{
    // No tab is set first, so the cart wall must be on the screen the window opens with.
    auto* wall = content->screen()->findChild<CartWallView*>();
    ASSERT_TRUE(wall);
    // Emitting the wall's signals runs whatever opens the sheets, without working the pads
    // themselves.
    walkSheet("cart recorder", [wall] { Q_EMIT wall->recorderRequested(0); });
    walkSheet("cart options", [wall] { Q_EMIT wall->optionsRequested(0); });
    walkSheet("cart timers", [wall] { Q_EMIT wall->timersRequested(-1); });

    content->setTab(AppTab::settings);
    // The screen is asked for again after each tab change, as the earlier pointer belongs to the
    // tab that was left.
    auto* mapKeys = content->screen()->findChild<QAbstractButton*>(QStringLiteral("mapKeys"));
    ASSERT_TRUE(mapKeys);
    walkSheet("key and MIDI mapping", [mapKeys] { mapKeys->click(); });

    // One slot lasting until second 3600 fills the whole hour. The clock is created before its tab
    // opens, so the editor has something to show, and the simulation is requested only once the
    // draft is there.
    ClockSlot slot;
    slot.untilSeconds = 3600;
    ASSERT_TRUE(state.clocks().createClock(QStringLiteral("Music Hour"), {slot}));
    content->setTab(AppTab::program);
    auto* editor = content->screen()->findChild<ClockEditorView*>();
    ASSERT_TRUE(editor);
    ASSERT_TRUE(QTest::qWaitFor([editor] { return editor->draft().has_value(); })) << "the clock shows";
    walkSheet("hour simulation", [editor] { editor->simulateButton()->click(); });
}

TEST_F(AccessibilityWalk, EveryControlOfTheServerEditorHasAName)
{
    // The new server provides the row selected below. The wait matters because hidden controls are
    // skipped: checked too early, the editor's fields could be missed and the test would still
    // pass.
    state.streaming().addServer();
    content->setTab(AppTab::streaming);
    auto* view = qobject_cast<StreamingView*>(content->screen());
    ASSERT_TRUE(view);
    view->serverList()->setCurrentRow(0);
    ASSERT_TRUE(QTest::qWaitFor([view] { return view->selection().has_value(); }));
    QApplication::processEvents();
    EXPECT_EQ(unreachable(window.get()), "");
}

} // namespace
