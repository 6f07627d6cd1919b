/*
 * Checks the surfaces that panels are built from: how a rack panel settles its corner radius,
 * screws and title plate, how it and a column of panels lay out their content, and how the
 * brushed-metal tile is drawn and cached. Colours come from the palette in force, so the fixture
 * resets it around each test, and a test that needs another skin sets it before making its panel.
 */
#include "Screenshots.h"

#include "support/TempStation.h"
#include "ui/toolkit/BrushedTile.h"
#include "ui/toolkit/PanelColumn.h"
#include "ui/toolkit/Rack.h"
#include "ui/toolkit/RackLabelPlate.h"
#include "ui/toolkit/RackPanel.h"

#include <QApplication>
#include <QPainter>

#include <gtest/gtest.h>

namespace quorvane {
namespace {

class SurfacesTest : public ::testing::Test {
protected:
    void SetUp() override { test::resetSkin(); }
    void TearDown() override { test::resetSkin(); }
    test::TempStation station;
};

// Returns a widget with no parent; callers hand it straight to a panel. The fixed size makes the
// panel's own size predictable.
QWidget* fixedContent(int w, int h)
{
    auto* content = new QWidget;
    content->setFixedSize(w, h);
    return content;
}

TEST_F(SurfacesTest, PanelRadiusScrewsAndPlateFollowSkinAndAsk)
{
    struct Case {
        StationSkin skin;
        bool askScrews;
        qreal askRadius;
        qreal radius;
        bool screws;
    };
    // The smaller of the two radii wins: ember has 8, so asking for 10 gives 8, while hardware has
    // 4, so asking for 3 gives 3. Screws need both the skin and the request: rack without asking
    // has none, and neither has graphite when asked.
    const Case cases[] = {
        {StationSkin::rack, true, 10, 10, true},   {StationSkin::rack, true, 6, 6, true},
        {StationSkin::rack, false, 10, 10, false}, {StationSkin::graphite, true, 10, 4, false},
        {StationSkin::ember, true, 10, 8, true},   {StationSkin::hardware, true, 3, 3, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(rawValue(c.skin).toStdString() + " radius " + std::to_string(c.askRadius));
        Rack::setSkin(c.skin);
        RackPanel panel(QStringLiteral("Deck"), Rack::current().amber, c.askScrews, c.askRadius);
        EXPECT_EQ(panel.radius(), c.radius);
        EXPECT_EQ(panel.showsScrews(), c.screws);
        ASSERT_NE(panel.plate(), nullptr);
        // The plate shows the title in capitals, whatever case it was given in.
        EXPECT_EQ(panel.plate()->text(), QStringLiteral("DECK"));
    }
}

TEST_F(SurfacesTest, UntitledPanelStartsItsContentAtTheTopAndKeepsItsContentSize)
{
    RackPanel panel(QString(), Rack::current().amber);
    EXPECT_EQ(panel.plate(), nullptr);
    QWidget* content = fixedContent(120, 40);
    panel.setContent(content);
    panel.resize(panel.sizeHint());
    panel.show();
    EXPECT_EQ(content->geometry().topLeft(), QPoint(14, 14));
    // A margin of 14 on each side: 120 + 28 = 148 and 40 + 28 = 68. With no title, no room is kept
    // for a plate.
    EXPECT_EQ(panel.sizeHint(), QSize(148, 68));
}

TEST_F(SurfacesTest, PanelsInAColumnSpanItsWidth)
{
    PanelColumn column(200);
    column.resize(400, 300);
    auto* first = new RackPanel(QStringLiteral("Queue"), Rack::current().cyan);
    first->setContent(fixedContent(100, 40));
    auto* second = new RackPanel(QStringLiteral("Library"), Rack::current().green);
    second->setContent(fixedContent(100, 40));
    column.addPanel(first);
    column.addPanel(second);
    column.show();
    QApplication::processEvents();
    // Measured from the viewport, which can be narrower than the column. The content is 100 wide,
    // so the panels have to stretch to reach this.
    const int inner = column.viewport()->width() - 12;
    EXPECT_EQ(first->width(), inner);
    EXPECT_EQ(second->width(), inner);
    // QRect's bottom() is the last row inside, one less than y plus height, hence the extra 1. A
    // panel at 6 that is 80 high ends at row 85, and the next at 96 leaves a gap of 10.
    EXPECT_EQ(second->y() - first->geometry().bottom() - 1, 10);
    EXPECT_EQ(first->y(), 6);
}

TEST_F(SurfacesTest, BrushedTileIsCachedPerTintAndDrawnTheSameEveryRun)
{
    const QColor tint = Rack::current().steel1;
    const QImage& a = BrushedTile::image(tint);
    // A separate QColor with the same value, so the cache has to go by the colour and not by the
    // object.
    const QImage& b = BrushedTile::image(QColor(tint));
    EXPECT_EQ(&a, &b);
    EXPECT_EQ(a.cacheKey(), b.cacheKey());
    // Asking for a second tint must not move or drop the first image, as `a` is a reference used
    // again below.
    EXPECT_NE(BrushedTile::image(Rack::current().steel2).cacheKey(), a.cacheKey());
    EXPECT_EQ(a.size(), QSize(BrushedTile::kWidth, BrushedTile::kHeight));

    // The first streaks of the fixed sequence: a fresh drawing is the same picture.
    QImage fresh(a.size(), QImage::Format_ARGB32_Premultiplied);
    fresh.fill(Qt::transparent);
    QPainter painter(&fresh);
    BrushedTile::draw(painter, tint);
    // Painting has to be finished before the image is read and compared.
    painter.end();
    EXPECT_EQ(fresh, a);
    // Streaks differ from the tint, and every column of a streak is the same down the tile.
    int streaked = 0;
    for (int x = 0; x < fresh.width(); ++x) {
        streaked += fresh.pixel(x, 0) != QColor(tint).rgba();
        // Rows 0 and 15 stand for the height of the tile: streaks run straight down, so a column
        // has the same colour in both.
        EXPECT_EQ(fresh.pixel(x, 0), fresh.pixel(x, 15));
    }
    EXPECT_GT(streaked, 100);
}

} // namespace
} // namespace quorvane
