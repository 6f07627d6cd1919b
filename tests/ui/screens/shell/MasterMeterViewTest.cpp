/*
 * Checks the master meter from its arithmetic up to its pixels. The scale and the readout text are
 * static functions and are tried on plain numbers; the last test feeds a real meter state,
 * compares the painted colours, and clicks a readout to see the shared peaks reset.
 */
#include "ScreenStation.h"
#include "Screenshots.h"
#include "playout/MasterMeterState.h"
#include "ui/screens/shell/MasterMeterView.h"
#include "ui/toolkit/Rack.h"

#include <QTest>

#include <gtest/gtest.h>

#include <cmath>

namespace quorvane {
namespace {

TEST(MasterMeterScale, LitWidthAndHoldMarker)
{
    // The bar spans 66 dB, from -60 to +6, so 660 units give 10 per dB: -30 dB lights (-30 + 60) *
    // 10 = 300. Levels outside the span are clamped.
    const qreal w = 660;
    const struct {
        qreal db, lit;
    } levels[] = {{-90, 0}, {-60, 0}, {-30, 300}, {0, 600}, {6, 660}, {12, 660}};
    for (const auto& c : levels)
        EXPECT_NEAR(MasterMeterView::litWidth(w, c.db), c.lit, 1e-9) << c.db;

    EXPECT_FALSE(MasterMeterView::holdMarkerX(w, -90));
    EXPECT_FALSE(MasterMeterView::holdMarkerX(w, -60));
    // The marker starts 2 units before the end of the lit part. At -59.9 dB that part is 1 unit,
    // and 1 - 2 is held at 0.
    EXPECT_EQ(MasterMeterView::holdMarkerX(w, -59.9), 0.0) << "never left of the bar";
    EXPECT_NEAR(*MasterMeterView::holdMarkerX(w, 0), 598, 1e-9) << "ends where the held level lies";
}

TEST(MasterMeterScale, ReadoutTexts)
{
    // At -89 dB and below the text is minus infinity; -88.9 is still a number. Zero carries a plus
    // sign.
    const struct {
        float db;
        const char* text;
    } cases[] = {{1.5f, "+1.5"},     {0.0f, "+0.0"},    {-3.24f, "-3.2"},  {-89.5f, "\u2212inf"},
                 {-89, "\u2212inf"}, {-88.9f, "-88.9"}, {-90, "\u2212inf"}};
    for (const auto& c : cases)
        EXPECT_EQ(MasterMeterView::readoutText(c.db), QString::fromUtf8(c.text)) << c.db;
}

TEST(MasterMeterViewTest, APeakOverFullScaleShowsOnRedAndEitherReadoutResetsBoth)
{
    test::ScreenStation station;
    MasterMeterState meter;
    MasterMeterView view(meter);
    view.resize(250, 46);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    EXPECT_EQ(view.accessibleDescription(), "Left -90 dB, right -90 dB");

    station.clock().advance(1);
    meter.feed(std::pow(10.0f, 1.5f / 20), 0.5f); // +1.5 dB and -6 dB
    ASSERT_NEAR(meter.maxDB()[0], 1.5, 0.01);
    EXPECT_TRUE(view.accessibleDescription().endsWith("right -6 dB"))
        << view.accessibleDescription().toStdString();
    view.repaint();
    const QImage picture = view.grab().toImage();
    const QRectF left = view.readoutRect(0);
    const QRectF right = view.readoutRect(1);
    // Sampled 2 pixels inside the left edge to read the background colour.
    EXPECT_EQ(picture.pixel(QPoint(int(left.left()) + 2, int(left.center().y()))), Rack::current().red.rgb());
    EXPECT_EQ(picture.pixel(QPoint(int(right.left()) + 2, int(right.center().y()))),
              Rack::current().steel2.rgb());
    test::saveScreenshot(view, QStringLiteral("master-meter"));

    // Only the right readout is clicked, yet both channels must fall back to the floor.
    QTest::mouseClick(&view, Qt::LeftButton, {}, right.center().toPoint());
    EXPECT_EQ(meter.maxDB()[0], MasterMeterState::kFloorDB);
    EXPECT_EQ(meter.maxDB()[1], MasterMeterState::kFloorDB);
}

} // namespace
} // namespace quorvane
