/*
 * Checks what the main window ties together: the engine's status to its label, the program's icon,
 * and the application's keys to the control surface for as long as the window exists.
 */
#include "app/MainWindow.h"
#include "control/ControlSurface.h"
#include "playout/PlayoutEngine.h"
#include "station/AppState.h"
#include "support/TempStation.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTest>

using namespace quorvane;

TEST(MainWindow, TheStatusLineFollowsTheEngine)
{
    test::TempStation station;
    AppState state;
    MainWindow window(state);
    auto* line = window.findChild<QLabel*>("statusLine");
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->text(), state.engine().status());
    // No events are processed in between, so the label has to follow within setStatus() itself.
    state.engine().setStatus("Dead air detected — skipped to next track");
    EXPECT_EQ(line->text(), "Dead air detected — skipped to next track");
    state.engine().setStatus("");
    EXPECT_EQ(line->text(), "");
}

TEST(MainWindow, ShowsTheProgramsOwnIcon)
{
    test::TempStation station;
    AppState state;
    MainWindow window(state);
    ASSERT_FALSE(window.windowIcon().isNull());
    const QImage icon = window.windowIcon().pixmap(64, 64).toImage();
    EXPECT_EQ(icon.pixelColor(32, 32), QColor(0xe5, 0x48, 0x4d)) << "the on-air dot at its centre";
}

TEST(MainWindow, HandsTheKeysToTheControlSurfaceWhileItIsOpen)
{
    test::TempStation station;
    AppState state;
    ControlSurface& surface = state.controls();
    // A separate top-level button, outside the main window: its keys reach the surface only
    // through a filter on the whole application. The inner block destroys the window while this
    // button lives on.
    QPushButton elsewhere;
    {
        MainWindow window(state);
        surface.setLearning(ControlSurface::LearnTarget::key("play"));
        QTest::keyClick(&elsewhere, Qt::Key_F7);
        EXPECT_FALSE(surface.learning()) << "a key typed in any window of the program counts";
        EXPECT_EQ(surface.map().keys.at("play").keyCode, Qt::Key_F7);
    }
    surface.setLearning(ControlSurface::LearnTarget::key("stop"));
    QTest::keyClick(&elsewhere, Qt::Key_F8);
    EXPECT_TRUE(surface.learning()) << "the filter goes with the window";
    // F8 was not taken, so learning is still armed and is switched off here.
    surface.setLearning(std::nullopt);
}
