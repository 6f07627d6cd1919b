/*
 * Checks how two screens divide their space, using pure functions from a size to a set of
 * rectangles, so no window is opened. Each expected edge is built from its neighbour's size, which
 * shows that the panes meet without gaps or overlap.
 */
#include "ui/screens/onair/OnAirView.h"
#include "ui/screens/shell/ProgramView.h"

#include <gtest/gtest.h>

namespace quorvane {
namespace {

void expectRect(const QRectF& actual, qreal x, qreal y, qreal w, qreal h)
{
    EXPECT_NEAR(actual.x(), x, 1e-9);
    EXPECT_NEAR(actual.y(), y, 1e-9);
    EXPECT_NEAR(actual.width(), w, 1e-9);
    EXPECT_NEAR(actual.height(), h, 1e-9);
}

TEST(ProgramViewFrames, ListWidthHasAFloorAndThePanesTileTheSpace)
{
    // The list takes 16% of the width but at least 200: 1000 gives 160, raised to 200, and 2000
    // gives 320. The editor takes 60% of the width and the top row 66% of the height.
    const struct {
        qreal w, h, list, editorW, top;
    } cases[] = {
        {1000, 800, 200, 600, 528},
        {2000, 1000, 320, 1200, 660},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.w);
        const ProgramView::Frames f = ProgramView::frames({c.w, c.h});
        EXPECT_DOUBLE_EQ(f.listWidth, c.list);
        expectRect(f.clockEditor, 0, 0, c.editorW, c.top);
        expectRect(f.schedule, c.editorW, 0, c.w - c.editorW, c.top);
        expectRect(f.events, 0, c.top, c.w, c.h - c.top);
    }
}

TEST(OnAirViewFrames, TheMicPanelKeepsBetween270And380)
{
    // The mic panel takes 24% of the width, held between 270 and 380, and the sides share the
    // rest: (1156 - 277.44) / 2 = 439.28. A height of 601 halves to 300.5, unrounded.
    const struct {
        qreal w, h, mic, side, top, bottom;
    } cases[] = {
        {1156, 600, 277.44, 439.28, 300, 300},
        {1000, 600, 270, 365, 300, 300},
        {2000, 600, 380, 810, 300, 300},
        {1156, 601, 277.44, 439.28, 300.5, 300.5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << " x " << c.h);
        const OnAirView::Frames f = OnAirView::frames({c.w, c.h});
        expectRect(f.queue, 0, 0, c.side, c.top);
        expectRect(f.liveMixer, c.side, 0, c.mic, c.top);
        expectRect(f.cartWall, c.side + c.mic, 0, c.side, c.top);
        expectRect(f.libraryBrowser, 0, c.top, c.w / 2, c.bottom);
        expectRect(f.stationMixer, c.w / 2, c.top, c.w / 2, c.bottom);
    }
}

} // namespace
} // namespace quorvane
