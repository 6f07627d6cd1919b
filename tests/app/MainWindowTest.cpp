#include "app/MainWindow.h"
#include "playout/PlayoutEngine.h"
#include "station/AppState.h"
#include "support/TempStation.h"

#include <gtest/gtest.h>

#include <QLabel>

using namespace quorvane;

TEST(MainWindow, TheStatusLineFollowsTheEngine)
{
    test::TempStation station;
    AppState state;
    MainWindow window(state);
    auto* line = window.findChild<QLabel*>("statusLine");
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->text(), state.engine().status());
    state.engine().setStatus("Dead air detected — skipped to next track");
    EXPECT_EQ(line->text(), "Dead air detected — skipped to next track");
    state.engine().setStatus("");
    EXPECT_EQ(line->text(), "");
}
