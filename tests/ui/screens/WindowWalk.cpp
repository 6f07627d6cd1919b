/*
 * Drives the window from tab to tab and hands each reached screen or sheet to a callback, and
 * supplies the widget queries such a callback needs: what can be operated, where it shows, what to
 * call it. The walk presses a tab through its accessible interface, lets events settle, visits the
 * window, then opens that tab's sheets one at a time. A sheet is recognised by comparing the
 * visible dialogs before and after its opener ran, so one sheet has to be gone before the next is
 * opened. Failures are recorded and the walk goes on with the next stop.
 */
#include "WindowWalk.h"

#include "ui/screens/ContentView.h"
#include "ui/screens/onair/CartWallView.h"
#include "ui/toolkit/RackTabBar.h"
#include "ui/toolkit/VFader.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTextEdit>

#include <gtest/gtest.h>

namespace quorvane::test {

namespace {

/// Lets the layouts and the deferred work of a change settle.
void settle()
{
    // One pass is not enough: handling an event can post another, and a layout that is activated
    // can ask its parent for a new layout. The null receiver delivers the waiting layout requests
    // of every object in this thread.
    for (int i = 0; i < 3; ++i) {
        QApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    }
}

// Lists the visible top-level dialogs. A hidden dialog that still exists is left out, so a sheet
// that is shown a second time counts as newly opened.
QList<QWidget*> openSheets()
{
    QList<QWidget*> sheets;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->isVisible() && qobject_cast<QDialog*>(top))
            sheets << top;
    return sheets;
}

/// A sheet a screen offers, and how the operator opens it from there.
struct SheetOpener {
    QString name;
    std::function<void(QWidget& screen)> open;
};

void press(QWidget& screen, const char* objectName)
{
    auto* key = screen.findChild<QAbstractButton*>(QString::fromLatin1(objectName));
    if (!key) {
        ADD_FAILURE() << "no key " << objectName << " to open its sheet";
        return;
    }
    // click() needs no visible key, but the operator has to reach it first. A disabled key ignores
    // click(), which the walk then reports as a sheet that did not open.
    scrollIntoView(*key);
    key->click();
}

std::vector<SheetOpener> sheetsOf(AppTab tab)
{
    // The pads' sheets come from a pad's menu; the wall hands the request on as a menu
    // entry does.
    auto fromWall = [](void (CartWallView::*request)(int), int slot) {
        // Captures the signal pointer and the slot by value, since the returned function runs long
        // after fromWall has returned.
        return [request, slot](QWidget& screen) {
            if (auto* wall = screen.findChild<CartWallView*>())
                Q_EMIT(wall->*request)(slot);
            else
                ADD_FAILURE() << "no cart wall";
        };
    };
    switch (tab) {
    case AppTab::onAir:
        return {{"cart timers", fromWall(&CartWallView::timersRequested, -1)},
                {"cart options", fromWall(&CartWallView::optionsRequested, 0)},
                {"cart recorder", fromWall(&CartWallView::recorderRequested, 0)}};
    case AppTab::program:
        return {{"hour simulation", [](QWidget& screen) { press(screen, "simulateHour"); }}};
    case AppTab::settings:
        return {{"control mapping", [](QWidget& screen) { press(screen, "mapKeys"); }}};
    default:
        return {};
    }
}

/// Presses the strip's tab as a screen reader does, through the page tab the strip exposes
/// for it, after checking that page tab stands where the tab is drawn, under its label.
void pressThroughAccessibility(ContentView& view, AppTab tab)
{
    const std::string label = stripLabel(tab).toStdString();
    QAccessibleInterface* strip = QAccessible::queryAccessibleInterface(view.tabBar());
    if (!strip || strip->role() != QAccessible::PageTabList || strip->childCount() != kAppTabCount) {
        ADD_FAILURE() << "the tab strip is not exposed as a list of its " << kAppTabCount << " page tabs";
        return;
    }
    // The enum's value doubles as the child's index, so the order of AppTab has to match the order
    // of the tabs on the strip. The name check below catches a mismatch.
    const int index = static_cast<int>(tab);
    QAccessibleInterface* page = strip->child(index);
    if (!page || page->role() != QAccessible::PageTab || page->text(QAccessible::Name) != stripLabel(tab)) {
        ADD_FAILURE() << "the strip's " << label << " tab is not exposed as a page tab of that name";
        return;
    }
    EXPECT_EQ(strip->indexOfChild(page), index) << label;
    const QPoint centre = page->rect().center();
    // The rectangle and childAt() both use screen coordinates, so the centre of the page tab has
    // to lead back to the same interface object. A failed check here is recorded but the press
    // still goes ahead.
    EXPECT_TRUE(strip->childAt(centre.x(), centre.y()) == page) << label << " is not where it is drawn";
    QAccessibleActionInterface* actions = page->actionInterface();
    if (!actions || !actions->actionNames().contains(QAccessibleActionInterface::pressAction())) {
        ADD_FAILURE() << "the strip's " << label << " tab offers no press action";
        return;
    }
    actions->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_TRUE(page->state().selected) << label << " does not show as the selected page tab";
}

bool insideItemView(const QWidget& widget)
{
    // Starts at the parent, so a list is not counted as being inside itself.
    for (const QWidget* w = widget.parentWidget(); w; w = w->parentWidget())
        if (qobject_cast<const QAbstractItemView*>(w))
            return true;
    return false;
}

} // namespace

const std::vector<WindowSize>& operatorWindowSizes()
{
    static const std::vector<WindowSize> sizes = {
        {QStringLiteral("1180x720"), {1180, 720}, false},
        {QStringLiteral("1360x840"), {1360, 840}, false},
        {QStringLiteral("1360x840-banner"), {1360, 840}, true},
        {QStringLiteral("1920x1080"), {1920, 1080}, false},
    };
    return sizes;
}

void walkWindow(ContentView& view, const std::function<void(const WalkedScreen&)>& visit)
{
    // From the last screen, so that pressing the first tab changes the screen too.
    view.setTab(allAppTabs().back());
    for (AppTab tab : allAppTabs()) {
        pressThroughAccessibility(view, tab);
        if (view.tab() != tab) {
            ADD_FAILURE() << "the strip's " << stripLabel(tab).toStdString()
                          << " tab did not open its screen";
            continue;
        }
        settle();
        const QString screenName = stripLabel(tab);
        visit({screenName, view.window()});
        for (const SheetOpener& opener : sheetsOf(tab)) {
            const QList<QWidget*> before = openSheets();
            // The opener has to return with its sheet still open. A dialog that ran its own event
            // loop would hold the walk here until it closed.
            opener.open(*view.screen());
            settle();
            QWidget* sheet = nullptr;
            for (QWidget* open : openSheets())
                if (!before.contains(open))
                    sheet = open;
            if (!sheet) {
                ADD_FAILURE() << screenName.toStdString() << ": the " << opener.name.toStdString()
                              << " sheet did not open";
                continue;
            }
            visit({screenName + QStringLiteral(" ▸ ") + opener.name, sheet});
            // The cast holds because openSheets() lists nothing but dialogs. reject() is virtual
            // and a sheet may stay open on it, so hide() takes it out of the next snapshot in any
            // case.
            static_cast<QDialog*>(sheet)->reject();
            sheet->hide();
            settle();
        }
    }
}

bool isInteractive(const QWidget& widget)
{
    // Has to come first: a scroll bar is a QAbstractSlider too and would pass the test at the end.
    if (qobject_cast<const QScrollBar*>(&widget))
        return false;
    // A picker's or stepper's own field is part of it.
    if (qobject_cast<const QLineEdit*>(&widget) &&
        (qobject_cast<const QComboBox*>(widget.parentWidget()) ||
         qobject_cast<const QAbstractSpinBox*>(widget.parentWidget())))
        return false;
    return qobject_cast<const QAbstractButton*>(&widget) || qobject_cast<const QComboBox*>(&widget) ||
           qobject_cast<const QAbstractSpinBox*>(&widget) || qobject_cast<const QLineEdit*>(&widget) ||
           qobject_cast<const QAbstractSlider*>(&widget) || qobject_cast<const QAbstractItemView*>(&widget) ||
           qobject_cast<const QTextEdit*>(&widget) || qobject_cast<const QPlainTextEdit*>(&widget) ||
           qobject_cast<const VFader*>(&widget) || qobject_cast<const RackTabBar*>(&widget);
}

QList<QWidget*> visibleInteractiveWidgets(QWidget& root, ListRows rows)
{
    QList<QWidget*> found;
    for (QWidget* w : root.findChildren<QWidget*>()) {
        // Being visible to the root does not depend on the root itself being shown. The window
        // check drops the contents of dialogs that are children of the root but windows of their
        // own.
        if (!w->isVisibleTo(&root) || w->window() != root.window() || !isInteractive(*w))
            continue;
        if (rows == ListRows::skip && insideItemView(*w))
            continue;
        found << w;
    }
    return found;
}

void scrollIntoView(QWidget& widget)
{
    // Positions are read below, so pending layout changes have to be applied first.
    settle();
    // The whole widget, not only its text cursor, which is all a pane's own
    // ensureWidgetVisible() shows of a field.
    for (QWidget* w = widget.parentWidget(); w; w = w->parentWidget()) {
        auto* pane = qobject_cast<QScrollArea*>(w);
        // A widget can sit in the scroll area without being in its scrolled content, as its scroll
        // bars do; scrolling would not move it.
        if (!pane || !pane->widget() || !pane->widget()->isAncestorOf(&widget))
            continue;
        // Coordinates within the content do not change as the pane scrolls, so they compare
        // directly with the bar's value.
        const QRect rect(widget.mapTo(pane->widget(), QPoint()), widget.size());
        const QSize room = pane->viewport()->size();
        // With 300 pixels of room and the bar at 0, a widget from 400 to 440 moves the bar to 140.
        // One from 100 to 600 does not fit: the bar goes to 300, then back to 100, so the start
        // wins over the end.
        const auto show = [](QScrollBar* bar, int start, int end, int span) {
            if (end > bar->value() + span)
                bar->setValue(end - span);
            if (start < bar->value())
                bar->setValue(start);
        };
        // QRect's bottom() and right() name the last pixel inside, hence the 1 added to get the
        // edge behind it.
        show(pane->verticalScrollBar(), rect.top(), rect.bottom() + 1, room.height());
        show(pane->horizontalScrollBar(), rect.left(), rect.right() + 1, room.width());
    }
    settle();
}

QRect visibleRectInWindow(const QWidget& widget)
{
    const QWidget* window = widget.window();
    QRect visible(widget.mapTo(window, QPoint()), widget.size());
    // Cuts the rectangle by each parent in turn, so a widget scrolled out of its pane ends up
    // empty. A widget 40 high at 700 in a window 720 high keeps 20. Siblings lying on top are not
    // considered.
    for (const QWidget* w = widget.parentWidget(); w && w != window; w = w->parentWidget())
        visible &= QRect(w->mapTo(window, QPoint()), w->size());
    return visible & window->rect();
}

QString describe(const QWidget& widget)
{
    QString text = QString::fromLatin1(widget.metaObject()->className());
    if (auto* button = qobject_cast<const QAbstractButton*>(&widget); button && !button->text().isEmpty())
        text += QStringLiteral(" '%1'").arg(button->text());
    else if (auto* picker = qobject_cast<const QComboBox*>(&widget))
        text += QStringLiteral(" '%1'").arg(picker->currentText());
    if (!widget.objectName().isEmpty())
        text += QStringLiteral(" (%1)").arg(widget.objectName());
    // The nearest named ancestors say where it sits.
    QStringList place;
    // Takes at most two places, nearest first. Names starting with "qt_" are Qt's own, such as a
    // scroll area's viewport. An ancestor without a usable name counts by its class if that is in
    // quorvane, less the ten characters of the prefix: "saveRow" inside an unnamed
    // quorvane::RecorderPanel reads " in saveRow < RecorderPanel".
    for (const QWidget* w = widget.parentWidget(); w && place.size() < 2; w = w->parentWidget())
        if (!w->objectName().isEmpty() && !w->objectName().startsWith(QLatin1String("qt_")))
            place << w->objectName();
        else if (QString(w->metaObject()->className()).startsWith(QLatin1String("quorvane::")))
            place << QString::fromLatin1(w->metaObject()->className()).mid(10);
    if (!place.isEmpty())
        text += QStringLiteral(" in ") + place.join(QStringLiteral(" < "));
    return text;
}

} // namespace quorvane::test
