/*
 * Tests the rack toolkit's controls without a full screen around them: meters, lamp, keys, toggle,
 * scrolling pane, glyphs and tab bar. Colours, sizes and counts are compared as plain values,
 * while presses, clicks, wheel turns and keys are sent to shown widgets as real events. The skin,
 * the pulse clock and the application's style sheet are shared by the whole process, so a test
 * that changes one must leave it as it was; the fixture does this for the skin and the clock. Lamp
 * time moves only by explicit steps, but button eases run in real time and are waited for.
 */
#include "Screenshots.h"
#include "WheelTurn.h"

#include "support/TempStation.h"
#include "ui/toolkit/DAWButton.h"
#include "ui/toolkit/LED.h"
#include "ui/toolkit/PulseClock.h"
#include "ui/toolkit/Rack.h"
#include "ui/toolkit/RackButtonStyle.h"
#include "ui/toolkit/RackEnvironment.h"
#include "ui/toolkit/RackGlyphLabel.h"
#include "ui/toolkit/RackTabBar.h"
#include "ui/toolkit/RackTheme.h"
#include "ui/toolkit/RackToggleStyle.h"
#include "ui/toolkit/StateEase.h"
#include "ui/toolkit/VMeter.h"
#include "ui/toolkit/VUMeter.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>
#include <QVBoxLayout>

#include <cmath>
#include <functional>
#include <limits>

#include <gtest/gtest.h>

namespace quorvane {
namespace {

class ControlsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::resetSkin();
        // Puts the shared clock under the test's control, so advance() decides the phase and the
        // opacities can be compared exactly. TearDown() must hand it back, or later tests would
        // find it standing still.
        PulseClock::instance().setDriven(true);
    }
    void TearDown() override
    {
        PulseClock::instance().setDriven(false);
        test::resetSkin();
    }
    test::TempStation station;
};

TEST_F(ControlsTest, SegmentZonesOfBothMeters)
{
    const SkinPalette& p = Rack::current();
    struct Zone {
        int segments, lastGreen, lastAmber;
        QColor (*color)(int, int, const SkinPalette&);
    };
    // With 24 segments, 0 to 16 are green, 17 to 21 amber and 22 to 23 red. With 28, the zones end
    // at 20, 25 and 27.
    const Zone zones[] = {{24, 16, 21, &VUMeter::segmentColor}, {28, 20, 25, &VMeter::segmentColor}};
    for (const Zone& z : zones) {
        SCOPED_TRACE(z.segments);
        for (int i = 0; i < z.segments; ++i) {
            const QColor expected = i <= z.lastGreen ? p.green : i <= z.lastAmber ? p.amber : p.red;
            EXPECT_EQ(z.color(i, z.segments, p), expected) << "segment " << i;
        }
    }
}

TEST_F(ControlsTest, LitCountsTruncateAndClamp)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        float level;
        int vu24, v28;
    };
    // Counts are cut down, not rounded: 0.999 x 24 = 23.98 lights 23, so the last segment needs a
    // full 1. Levels outside 0 to 1 are clamped, and NaN must be caught before the conversion to
    // int, which C++ leaves undefined for it.
    const Case cases[] = {{0.5f, 12, 14}, {0.999f, 23, 27}, {1, 24, 28}, {1.7f, 24, 28},
                          {0, 0, 0},      {-0.3f, 0, 0},    {nan, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        EXPECT_EQ(VUMeter::litCount(c.level, 24), c.vu24);
        EXPECT_EQ(VMeter::litCount(c.level, 28), c.v28);
    }
    EXPECT_EQ(VMeter::litCount(1, 0), 0);
}

TEST_F(ControlsTest, LEDPulsesWhileOnAndPulsingWhicheverChangesLast)
{
    LED lamp(false, Rack::current().red, 9, false);
    lamp.show();
    EXPECT_FALSE(lamp.isBreathing());

    lamp.setPulsing(true); // already on screen, still off: no pulse, no dimming
    EXPECT_FALSE(lamp.isBreathing());
    // Half a period passes while the lamp is off. It must not dim, but the clock's phase moves on
    // and matters for the next step.
    PulseClock::instance().advance(PulseClock::kHalfPeriodMs);
    EXPECT_EQ(lamp.opacity(), 1);
    EXPECT_EQ(lamp.glowOpacity(), 0);

    lamp.setOn(true); // on while pulsing: breathes with the clock
    EXPECT_TRUE(lamp.isBreathing());
    EXPECT_TRUE(PulseClock::instance().isRunning());
    // The lamp joins the shared clock at its present phase, which the earlier half period left at
    // the dimmest point: 1 - 0.45 = 0.55. That way lamps lit at different moments breathe
    // together.
    EXPECT_NEAR(lamp.opacity(), 0.55, 1e-9);
    EXPECT_NEAR(lamp.glowOpacity(), 0.5, 1e-9);
    PulseClock::instance().advance(PulseClock::kHalfPeriodMs); // reverses to full
    EXPECT_NEAR(lamp.opacity(), 1, 1e-9);
    PulseClock::instance().advance(PulseClock::kHalfPeriodMs / 2);
    // A quarter of the full cycle is half of the way down, so half of the 0.45 swing is gone: 1 -
    // 0.225 = 0.775.
    EXPECT_NEAR(lamp.opacity(), 1 - 0.45 * 0.5, 1e-9);

    lamp.setPulsing(false);
    EXPECT_FALSE(lamp.isBreathing());
    // No lamp is breathing any more, so the clock stops and does not keep waking the program.
    EXPECT_FALSE(PulseClock::instance().isRunning());
    EXPECT_EQ(lamp.opacity(), 1);
    EXPECT_EQ(lamp.glowOpacity(), 0.9);

    LED second(true, Rack::current().green, 9, false);
    second.setPulsing(true); // pulsing switched on a lamp already lit
    EXPECT_TRUE(second.isBreathing());
}

TEST_F(ControlsTest, RackButtonRadiusFollowsSkinAndScale)
{
    // The radii fit 6 times the scale up to a limit. On the first skin 2 x 6 = 12 is held at 10;
    // on graphite the limit is 4, reached at 2/3 x 6, and 0.5 x 6 gives 3.
    EXPECT_EQ(RackButtonStyle::cornerRadius(1), 6);
    EXPECT_EQ(RackButtonStyle::cornerRadius(2), 10);
    Rack::setSkin(StationSkin::graphite);
    for (double s : {2.0 / 3.0, 1.0, 1.5, 3.0})
        EXPECT_EQ(RackButtonStyle::cornerRadius(s), 4) << s;
    EXPECT_EQ(RackButtonStyle::cornerRadius(0.5), 3);
}

/// Waits (up to 2 s) until the ease stands at `value` and has stopped.
bool settlesAt(const StateEase& ease, qreal value)
{
    // Checks both conditions, because an ease can touch its target value before it has stopped.
    // The exact comparison works only if it ends on the target itself.
    return QTest::qWaitFor([&] { return ease.value() == value && !ease.isRunning(); }, 2000);
}

TEST_F(ControlsTest, ARackButtonEasesIntoItsPressAndBackOut)
{
    EXPECT_EQ(StateEase::curve(0), 0);
    EXPECT_EQ(StateEase::curve(1), 1);
    EXPECT_NEAR(StateEase::curve(0.5), 0.69, 0.01) << "an ease-out is past half way at half time";

    QPushButton key(QStringLiteral("PLAY"));
    RackButtonStyle* style = RackButtonStyle::apply(&key, Rack::current().green, true);
    ASSERT_TRUE(style->press());
    EXPECT_EQ(style->press()->durationMs(), 80);
    key.resize(key.sizeHint());
    key.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&key));
    // repaint() draws at once, without the event loop. The ease follows the state the key is drawn
    // in, so the test draws after each press or release before it looks at the ease.
    key.repaint();
    EXPECT_EQ(style->press()->value(), 0);

    QTest::mousePress(&key, Qt::LeftButton);
    key.repaint();
    EXPECT_TRUE(style->press()->isRunning()) << "the press eases in rather than jumping";
    EXPECT_LT(style->press()->value(), 1);
    EXPECT_TRUE(settlesAt(*style->press(), 1));
    QTest::mouseRelease(&key, Qt::LeftButton);
    key.repaint();
    EXPECT_TRUE(style->press()->isRunning());
    EXPECT_TRUE(settlesAt(*style->press(), 0));
    // Tinted again (a key whose state sets its colour), it keeps its one style and press.
    EXPECT_EQ(RackButtonStyle::apply(&key, Rack::current().red, true), style);
    // The ease is a child of the key, so a second apply() that built a new style would leave two
    // of them here.
    EXPECT_EQ(key.findChildren<StateEase*>().size(), 1);

    // A key that is already down when it first shows is drawn down, with nothing to ease.
    QPushButton latched(QStringLiteral("AUTO"));
    latched.setCheckable(true);
    latched.setChecked(true);
    RackButtonStyle* latchedStyle = RackButtonStyle::apply(&latched, Rack::current().amber);
    latched.resize(latched.sizeHint());
    latched.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&latched));
    EXPECT_EQ(latchedStyle->press()->value(), 1);
    EXPECT_FALSE(latchedStyle->press()->isRunning());
}

TEST_F(ControlsTest, DAWButtonSizeAtScaleAndBothFontDesigns)
{
    for (StationSkin skin : {StationSkin::rack, StationSkin::graphite}) {
        Rack::setSkin(skin);
        QWidget screen;
        // The scale is set on the parent before the button is made, and the button takes it from
        // there.
        RackEnvironment::setScale(&screen, 1.5);
        auto* button = new DAWButton(QStringLiteral("TIMERS"), false, Rack::current().amber, 60, &screen);
        // The width of 60 grows by 1.5 to 90, and a height of 30 is 20 at scale 1. The font's
        // 14.25 is likewise 9.5 x 1.5, and the other skin's is half a unit larger.
        EXPECT_EQ(button->keySize(), QSizeF(90, 30));
        EXPECT_EQ(button->fontSize(), skin == StationSkin::rack ? 14.25 : 14.75);
        QSignalSpy clicked(button, &QAbstractButton::clicked);
        button->resize(button->sizeHint());
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_EQ(clicked.count(), 1);
        EXPECT_FALSE(button->isOn()) << "the owner decides the state";
    }
}

TEST_F(ControlsTest, ToggleFlipsAnywhereOnItsRow)
{
    // At its own size and stretched past its label, with and without the program's style sheet
    // (which takes over the platform's hit test).
    for (const bool programSheet : {false, true}) {
        for (const int extra : {0, 200}) {
            SCOPED_TRACE(testing::Message() << "sheet " << programSheet << ", stretched " << extra);
            if (programSheet)
                RackTheme::apply(*qApp);
            QCheckBox toggle(QStringLiteral("Include carts in now playing"));
            RackToggleStyle::apply(&toggle, Rack::current().green);
            toggle.resize(toggle.sizeHint() + QSize(extra, 0));
            toggle.show();
            // Clicks 4 pixels from the right edge, which in the stretched case is far past the
            // label, and then near the left edge. Both must flip the toggle, so the second click
            // turns it off again.
            QTest::mouseClick(&toggle, Qt::LeftButton, {}, QPoint(toggle.width() - 4, toggle.height() / 2));
            EXPECT_TRUE(toggle.isChecked());
            QTest::mouseClick(&toggle, Qt::LeftButton, {}, QPoint(5, toggle.height() / 2));
            EXPECT_FALSE(toggle.isChecked());
            // The sheet belongs to the application, so it is removed inside the loop, before
            // another pass or test can inherit it.
            qApp->setStyleSheet(QString());
        }
    }
}

TEST_F(ControlsTest, APickerOrStepperInAScrollingPaneTakesTheWheelOnlyWithFocus)
{
    RackTheme::apply(*qApp);
    QScrollArea pane;
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    auto* picker = new QComboBox;
    picker->addItems({QStringLiteral("Previous item ends"), QStringLiteral("Side-chained under the voice")});
    auto* stepper = new QSpinBox;
    stepper->setRange(0, 10);
    // The middle of the range leaves room both ways, so a wheel turn is sure to change the value
    // if the stepper takes it.
    stepper->setValue(5);
    column->addWidget(picker);
    column->addWidget(stepper);
    // Makes the content much taller than the 200-pixel pane, so the scroll bar has somewhere to
    // go.
    column->addSpacing(2000);
    pane.setWidget(content);
    pane.resize(300, 200);
    pane.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&pane));
    QScrollBar* bar = pane.verticalScrollBar();

    struct Case {
        const char* name;
        QWidget* control;
        std::function<int()> value;
        int before;
    };
    for (const Case& c : {Case{"picker", picker, [picker] { return picker->currentIndex(); }, 0},
                          Case{"stepper", stepper, [stepper] { return stepper->value(); }, 5}}) {
        SCOPED_TRACE(c.name);
        bar->setValue(0);
        // Takes the focus from the control the previous pass left it on.
        pane.setFocus();
        test::wheelDown(c.control);
        EXPECT_EQ(c.value(), c.before) << "the control the pointer crosses stays as it was";
        EXPECT_GT(bar->value(), 0) << "the pane scrolls instead";
        EXPECT_FALSE(c.control->hasFocus()) << "the wheel gives no focus";

        bar->setValue(0);
        c.control->setFocus();
        // Focus arrives only once the window is active, so it is waited for; without it the wheel
        // would go to the pane.
        ASSERT_TRUE(QTest::qWaitFor([&] { return c.control->hasFocus(); }));
        test::wheelDown(c.control);
        EXPECT_NE(c.value(), c.before) << "a control the operator chose takes the wheel";
        EXPECT_EQ(bar->value(), 0);
    }
    qApp->setStyleSheet(QString());
}

TEST_F(ControlsTest, AGlyphLeadsItsKeyOrLabelInTheirOwnInk)
{
    // Pixels of `area` within a few steps of `ink`.
    const auto inked = [](const QImage& shot, const QRect& area, const QColor& ink) {
        int n = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x) {
                const QColor c = shot.pixelColor(x, y);
                // The comparison binds tighter than +=, so a pixel adds 1 if its three channel
                // differences total less than 30, and otherwise 0. Blended edge pixels mostly fall
                // outside, which is why the limits below are low.
                n += std::abs(c.red() - ink.red()) + std::abs(c.green() - ink.green()) +
                         std::abs(c.blue() - ink.blue()) <
                     30;
            }
        return n;
    };
    for (StationSkin skin : {StationSkin::rack, StationSkin::arctic}) {
        Rack::setSkin(skin);
        SCOPED_TRACE(int(skin));
        const SkinPalette& p = Rack::current();
        QPushButton key;
        RackButtonStyle::apply(&key, p.red)->setGlyph(RackGlyph::Kind::trash);
        key.resize(key.sizeHint());
        const QImage plain = key.grab().toImage();
        const QRect middle(key.width() / 2 - 8, key.height() / 2 - 8, 16, 16);
        EXPECT_GT(inked(plain, middle, p.red), 12) << "a glyph-only key draws its glyph in its accent";
        // Prominent, the glyph takes the label's dark ink on the accent.
        RackButtonStyle::apply(&key, p.red, true);
        // The glyph is not set again: apply() on a key that has the style keeps it, glyph
        // included, and changes only the colours.
        EXPECT_GT(inked(key.grab().toImage(), middle, p.steel0), 12);

        RackGlyphLabel label;
        label.setText(QStringLiteral("Couldn't write to /srv/now"));
        // Works on a copy of the palette, so the new ink reaches the label only through
        // setPalette().
        QPalette colours = label.palette();
        colours.setColor(QPalette::WindowText, p.red);
        label.setPalette(colours);
        label.setGlyph(RackGlyph::Kind::warning);
        label.resize(label.sizeHint());
        // The mark is looked for in a strip as wide as the font's ascent at the left edge. The
        // margin check makes sure no text stands there that could be counted as the glyph.
        const int side = label.fontMetrics().ascent();
        EXPECT_GE(label.contentsMargins().left(), side) << "the text stands clear of the mark";
        EXPECT_GT(inked(label.grab().toImage(), QRect(0, 0, side, label.height()), p.red), 6);
    }
    test::resetSkin();
}

TEST_F(ControlsTest, TabBarSelectsTheClickedTab)
{
    RackTabBar bar({{0, RackGlyph::Kind::radioWaves, QStringLiteral("On Air")},
                    {1, RackGlyph::Kind::calendar, QStringLiteral("Schedule")},
                    {2, RackGlyph::Kind::gear, QStringLiteral("Settings")}},
                   0, Rack::current().amber);
    bar.resize(420, bar.sizeHint().height());
    bar.show();
    QSignalSpy changed(&bar, &RackTabBar::selectionChanged);
    QTest::mouseClick(&bar, Qt::LeftButton, {}, bar.tabRect(2).center().toPoint());
    EXPECT_EQ(bar.selection(), 2);
    // Stops the test if the signal did not come exactly once, since the next line reads its first
    // argument.
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.at(0).at(0), 2);
    EXPECT_NEAR(bar.tabRect(0).width(), bar.tabRect(2).width(), 0.01) << "tabs share the strip";

    // From the keyboard, the arrows choose the tab beside, and stop at the ends.
    EXPECT_EQ(bar.focusPolicy(), Qt::StrongFocus);
    QTest::keyClick(&bar, Qt::Key_Left);
    EXPECT_EQ(bar.selection(), 1);
    QTest::keyClick(&bar, Qt::Key_Right);
    // Two presses from tab 1: the first reaches tab 2, and the second must stay there and not wrap
    // round to tab 0.
    QTest::keyClick(&bar, Qt::Key_Right);
    EXPECT_EQ(bar.selection(), 2);
}

} // namespace
} // namespace quorvane
