/*
 * Opens the whole program tab on a station filled with template clocks and one event, and checks
 * that the clock editor, schedule and events screens are all inside it. The stores are filled
 * before the view is built, so it starts with content.
 */
#include "ScreenStation.h"
#include "Screenshots.h"
#include "scheduling/ClockStore.h"
#include "scheduling/TimedEventStore.h"
#include "starter/TemplateInstaller.h"
#include "ui/screens/scheduling/ClockEditorView.h"
#include "ui/screens/scheduling/EventsView.h"
#include "ui/screens/scheduling/ScheduleView.h"
#include "ui/screens/shell/ProgramView.h"

#include "ui/toolkit/RackTheme.h"

#include <QApplication>
#include <QListWidget>
#include <QTest>

#include <gtest/gtest.h>

namespace quorvane {
namespace {

TEST(ProgramTabTest, TheThreePanesAreTheSchedulingScreens)
{
    test::ScreenStation station;
    RackTheme::apply(*qApp);
    const StationStores& stores = station.stores();
    const TemplateInstaller::Result templates = TemplateInstaller::install(stores.library, stores.clocks);
    stores.clocks.setWholeWeek(templates.musicHourID);
    // Has to follow setWholeWeek(), which would overwrite Friday, day 4, if it came second.
    stores.clocks.setDay(templates.showHourID, 4);
    stores.events.addNewEvent();

    ProgramView view(stores);
    view.resize(1440, 900);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    auto* editor = view.findChild<ClockEditorView*>("clockEditor");
    ASSERT_NE(editor, nullptr);
    EXPECT_NE(view.findChild<ScheduleView*>("schedule"), nullptr);
    EXPECT_NE(view.findChild<EventsView*>("events"), nullptr);
    // The list is as wide as the tab gives: 16 % of 1440 points.
    auto* list = editor->findChild<QListWidget*>(QStringLiteral("clockList"));
    ASSERT_NE(list, nullptr);
    // The list belongs to the tab's own window, so the editor is embedded and not a window of its
    // own.
    EXPECT_EQ(list->window(), &view);
    // The editor opens with the music hour already selected, without any click.
    EXPECT_EQ(editor->selection(), templates.musicHourID);
    test::saveScreenshot(view, QStringLiteral("program-tab"));
}

} // namespace
} // namespace quorvane
