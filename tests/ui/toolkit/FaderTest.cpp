/*
 * Checks the fader's value law as plain functions, then the widget that applies it. The first
 * group converts between values and positions from 0 to 1, and covers marks and readout text. The
 * widget group connects a fader to one float in the fixture through a getter and a setter; tests
 * set that float, send mouse, keyboard or accessibility input, and read it back. Many widget
 * checks convert the result to a position, since movement is even along the travel but not in
 * decibels.
 */
#include "Screenshots.h"

#include "support/TempStation.h"
#include "ui/toolkit/FaderTaper.h"
#include "ui/toolkit/Rack.h"
#include "ui/toolkit/RackFocusRing.h"
#include "ui/toolkit/RackTheme.h"
#include "ui/toolkit/VFader.h"

#include <QAccessible>
#include <QApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QTest>

#include <cmath>

#include <gtest/gtest.h>

namespace quorvane {
namespace {

using Kind = FaderTaper::Kind;
// The range that most decibel cases share: -60 is the bottom and 0 the top.
constexpr FaderRange kDB{-60, 0};

TEST(FaderTaperTest, DecibelValuesAtPositions)
{
    // Positions above 1 are held at the top and NaN falls to the bottom. The last two rows show
    // that the ends follow the given range: position 1 of -60 to -6 gives -6, and position 0 of
    // -50 to 0 gives -50.
    const struct {
        float p;
        FaderRange range;
        float db;
    } cases[] = {{0, kDB, -60},  {0.14f, kDB, -40}, {0.5f, kDB, -17},   {1, kDB, 0},
                 {1.3f, kDB, 0}, {NAN, kDB, -60},   {1, {-60, -6}, -6}, {0, {-50, 0}, -50}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.p);
        EXPECT_NEAR(FaderTaper::value(Kind::decibel, c.p, c.range), c.db, 1e-4);
    }
}

TEST(FaderTaperTest, DecibelPositionsOfValues)
{
    // Values outside the range are held at its ends: -70 gives position 0 and 3 gives position 1.
    const struct {
        float db;
        float p;
    } cases[] = {{-60, 0}, {-70, 0}, {-40, 0.14f}, {-9, 0.695f}, {3, 1}, {0, 1}, {-12, 0.6f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.db);
        EXPECT_NEAR(FaderTaper::position(Kind::decibel, c.db, kDB), c.p, 1e-5);
    }
    // Going from position to value and back over 101 steps shows that the two functions are
    // inverses along the whole travel, not just at the tabled points.
    for (int i = 0; i <= 100; ++i) {
        const float p = i / 100.f;
        EXPECT_NEAR(FaderTaper::position(Kind::decibel, FaderTaper::value(Kind::decibel, p, kDB), kDB), p,
                    1e-5)
            << p;
    }
}

TEST(FaderTaperTest, LinearLawAndMarks)
{
    const FaderRange r{0, 10};
    EXPECT_EQ(FaderTaper::value(Kind::linear, 0.5f, r), 5);
    EXPECT_EQ(FaderTaper::position(Kind::linear, 12, r), 1);
    EXPECT_EQ(FaderTaper::position(Kind::linear, -1, r), 0);
    // A range with no span would mean dividing by zero; the position is 0 whether the value lies
    // below, on or above it.
    for (float v : {0.f, 5.f, 9.f})
        EXPECT_EQ(FaderTaper::position(Kind::linear, v, {5, 5}), 0) << v;

    const auto linear = FaderTaper::marks(Kind::linear, r);
    ASSERT_EQ(linear.size(), 5);
    // Linear marks split the range into quarters, so 0 to 10 is marked every 2.5.
    const float values[] = {0, 2.5f, 5, 7.5f, 10};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(linear[i].value, values[i]);
        EXPECT_TRUE(linear[i].label.isEmpty());
    }
    // Decibel marks do not depend on the range: -12 to 18 gets the same labels, and its last mark
    // still stands at -60.
    for (FaderRange range : {kDB, FaderRange{-12, 18}}) {
        const auto db = FaderTaper::marks(Kind::decibel, range);
        QStringList labels;
        for (const auto& m : db)
            labels << m.label;
        EXPECT_EQ(labels, QStringList({"0", "6", "12", "24", "40", QString::fromUtf8("\u221E")}));
        EXPECT_EQ(db.back().value, -60);
    }
}

TEST(FaderTaperTest, Readouts)
{
    const QString minusInfinity = QString::fromUtf8("\u2212\u221E");
    // The rows sit at rounding edges. -59.96 already reads as minus infinity, while -59.9 is still
    // a number. The sign comes from the unrounded value, so 0.04 reads "+0.0 dB" and 0 has no
    // sign. A plus goes with the decibel rows, not with seconds or plain numbers. As a percentage
    // 0.125 is 12.5, shown as "13%" although one decimal was asked for.
    const struct {
        Kind taper;
        float v;
        FaderRange range;
        const char* unit;
        int decimals;
        bool percent;
        QString text;
    } cases[] = {
        {Kind::decibel, -59.96f, kDB, "dB", 1, false, minusInfinity},
        {Kind::decibel, -60, kDB, "dB", 1, false, minusInfinity},
        {Kind::decibel, -59.9f, kDB, "dB", 1, false, "-59.9 dB"},
        {Kind::decibel, 0.04f, kDB, "dB", 1, false, "+0.0 dB"},
        {Kind::decibel, 0, kDB, "dB", 1, false, "0.0 dB"},
        {Kind::linear, 6, {-12, 18}, "dB", 1, false, "+6.0 dB"},
        {Kind::linear, -3.5f, {-12, 18}, "dB", 1, false, "-3.5 dB"},
        {Kind::linear, 0.125f, {0.05f, 0.6f}, "", 1, true, "13%"},
        {Kind::linear, 5, {0, 12}, "s", 1, false, "5.0 s"},
        {Kind::linear, -50, {-70, -30}, "dB", 0, false, "-50 dB"},
        {Kind::linear, 3, {0, 10}, "", 2, false, "3.00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(
            FaderTaper::readout(c.taper, c.v, c.range, QString::fromLatin1(c.unit), c.decimals, c.percent),
            c.text);
    }
}

class VFaderTest : public ::testing::Test {
protected:
    void SetUp() override { test::resetSkin(); }
    void TearDown() override { test::resetSkin(); }

    // The callbacks capture the fixture, so a test can change the value directly and the fader
    // picks it up. With no layout around it, the fader has to be given its hinted size by hand.
    std::unique_ptr<VFader> make(VFader::Config config)
    {
        auto fader = std::make_unique<VFader>(
            config, [this] { return value; }, [this](float v) { value = v; });
        fader->resize(fader->sizeHint());
        fader->show();
        return fader;
    }
    // Leaves the reset value unset, so tests that need a double-click reset add it themselves.
    static VFader::Config dbConfig()
    {
        VFader::Config c;
        c.label = QStringLiteral("MASTER");
        c.range = kDB;
        c.unit = QStringLiteral("dB");
        c.taper = Kind::decibel;
        c.height = 230;
        c.faderWidth = 40;
        return c;
    }
    // Drags the cap by `dy` points (downward positive).
    static void drag(VFader& fader, qreal dy, Qt::KeyboardModifiers modifiers = {})
    {
        const QPoint from = fader.capRect().center().toPoint();
        QTest::mousePress(&fader, Qt::LeftButton, modifiers, from);
        // The move is built by hand because QTest::mouseMove takes no modifiers and just whole
        // pixels, while a drag needs the held button, the modifiers and a fractional distance.
        QMouseEvent move(QEvent::MouseMove, QPointF(from) + QPointF(0, dy),
                         fader.mapToGlobal(QPointF(from) + QPointF(0, dy)), Qt::NoButton, Qt::LeftButton,
                         modifiers);
        QApplication::sendEvent(&fader, &move);
        QTest::mouseRelease(&fader, Qt::LeftButton, modifiers, from + QPoint(0, int(dy)));
    }

    test::TempStation station;
    float value = -60;
};

TEST_F(VFaderTest, DragOfTheTravelReachesTheTopAndFineMovesAQuarter)
{
    auto fader = make(dbConfig());
    EXPECT_EQ(fader->travel(), 200);
    // Up is negative. From -60, position 0, the full 200 points lead to position 1, which is 0 dB.
    drag(*fader, -fader->travel());
    EXPECT_EQ(value, 0);

    for (Qt::KeyboardModifier fine : {Qt::ShiftModifier, Qt::AltModifier}) {
        // Each pass starts from the bottom again, so the quarter is measured from position 0: 200
        // points of pointer travel count as 50.
        value = -60;
        drag(*fader, -fader->travel(), fine);
        EXPECT_NEAR(FaderTaper::position(Kind::decibel, value, kDB), 0.25, 1e-5) << fine;
    }

    // The cap moves from where it was grabbed, and the bottom stores -60 and reads −∞.
    value = -12;
    // -12 dB is position 0.6, and 20 points down out of 200 takes off 0.1, which leaves 0.5.
    drag(*fader, 0.1 * fader->travel());
    EXPECT_NEAR(FaderTaper::position(Kind::decibel, value, kDB), 0.5, 1e-5);
    // From 0.5 a full travel down would end at -0.5, so this also checks that the drag stops at
    // the bottom.
    drag(*fader, fader->travel());
    EXPECT_EQ(value, -60);
    EXPECT_EQ(fader->readout(), QString::fromUtf8("\u2212\u221E"));
}

TEST_F(VFaderTest, DoubleClickResetsOnlyWithAResetValue)
{
    auto plain = make(dbConfig());
    value = -20;
    QTest::mouseDClick(plain.get(), Qt::LeftButton, {}, plain->capRect().center().toPoint());
    EXPECT_EQ(value, -20);
    EXPECT_EQ(plain->toolTip(), QStringLiteral("MASTER"));

    auto config = dbConfig();
    config.resetValue = 0;
    auto resettable = make(config);
    QTest::mouseDClick(resettable.get(), Qt::LeftButton, {}, resettable->capRect().center().toPoint());
    EXPECT_EQ(value, 0);
    EXPECT_EQ(resettable->readout(), QStringLiteral("0.0 dB"));
    EXPECT_EQ(
        resettable->toolTip(),
        QString::fromUtf8("MASTER \u2014 double-click to reset, hold Shift while dragging for fine moves"));
}

TEST_F(VFaderTest, DisabledFaderIgnoresThePointerAndDims)
{
    auto config = dbConfig();
    // With a reset value set, the double-click below would change the value if the disabled fader
    // let it through.
    config.resetValue = 0;
    auto fader = make(config);
    fader->setEnabled(false);
    value = -30;
    drag(*fader, -fader->travel());
    QTest::mouseDClick(fader.get(), Qt::LeftButton, {}, fader->capRect().center().toPoint());
    EXPECT_EQ(value, -30);
    EXPECT_EQ(fader->capOpacity(), 0.45);
}

TEST_F(VFaderTest, AccessibilityAdjustsBy2PercentOfTravel)
{
    auto fader = make(dbConfig());
    QAccessibleInterface* access = QAccessible::queryAccessibleInterface(fader.get());
    ASSERT_NE(access, nullptr);
    EXPECT_EQ(access->role(), QAccessible::Slider);
    EXPECT_EQ(access->text(QAccessible::Name), QStringLiteral("MASTER"));
    QAccessibleActionInterface* actions = access->actionInterface();
    ASSERT_NE(actions, nullptr);

    value = -12; // position 0.6
    actions->doAction(QAccessibleActionInterface::increaseAction());
    EXPECT_NEAR(FaderTaper::position(Kind::decibel, value, kDB), 0.62, 1e-5);
    // One step up went to 0.62; two steps of 0.02 down lead to 0.58, so both directions are
    // measured.
    actions->doAction(QAccessibleActionInterface::decreaseAction());
    actions->doAction(QAccessibleActionInterface::decreaseAction());
    EXPECT_NEAR(FaderTaper::position(Kind::decibel, value, kDB), 0.58, 1e-5);
    EXPECT_EQ(access->text(QAccessible::Value), fader->readout());

    value = 0; // the law holds the top
    actions->doAction(QAccessibleActionInterface::increaseAction());
    EXPECT_EQ(value, 0);
}

TEST_F(VFaderTest, TabReachesAFaderTheRingShowsItAndTheArrowsMoveIt)
{
    // The theme goes on the whole application, which is why the style sheet is cleared again at
    // the end.
    RackTheme::apply(*qApp);
    QWidget window;
    auto* column = new QHBoxLayout(&window);
    auto* before = new QLineEdit;
    // The layout hands both widgets to the window, so they are not deleted here except where the
    // test removes the fader on purpose.
    auto* fader = new VFader(
        dbConfig(), [this] { return value; }, [this](float v) { value = v; });
    column->addWidget(before);
    column->addWidget(fader);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.activateWindow();
    before->setFocus();
    // Activation and focus arrive through the event loop, so the test waits for them before it
    // relies on the Tab key.
    ASSERT_TRUE(QTest::qWaitFor([&] { return before->hasFocus(); }));
    EXPECT_EQ(RackFocusRing::target(), nullptr) << "a focus the program set is not the keyboard's";

    QTest::keyClick(before, Qt::Key_Tab);
    ASSERT_TRUE(fader->hasFocus());
    ASSERT_EQ(RackFocusRing::target(), fader);
    // The ring stands just outside the fader, in the skin's accent.
    const QImage shot = window.grab().toImage();
    // A point two pixels above the middle of the fader's top edge, in window coordinates: outside
    // the fader itself, so the colour there must come from the ring.
    const QPoint ring = fader->geometry().topLeft() + QPoint(fader->width() / 2, -2);
    EXPECT_EQ(shot.pixelColor(ring).name(), Rack::current().amber.name());
    test::saveScreenshot(window, "focus-ring-fader");

    value = -12; // position 0.6
    QTest::keyClick(fader, Qt::Key_Up);
    EXPECT_NEAR(FaderTaper::position(Kind::decibel, value, kDB), 0.62, 1e-5);
    QTest::keyClick(fader, Qt::Key_Down);
    QTest::keyClick(fader, Qt::Key_Down);
    EXPECT_NEAR(FaderTaper::position(Kind::decibel, value, kDB), 0.58, 1e-5);
    value = -60;
    QTest::keyClick(fader, Qt::Key_Down);
    EXPECT_EQ(value, -60) << "the law holds the bottom";

    // The mouse's choice takes the ring away.
    QTest::mouseClick(before, Qt::LeftButton);
    EXPECT_TRUE(before->hasFocus());
    EXPECT_EQ(RackFocusRing::target(), nullptr);

    // A ringed control that goes takes its ring along, its neighbours stay as they were.
    QTest::keyClick(before, Qt::Key_Tab);
    ASSERT_EQ(RackFocusRing::target(), fader);
    delete fader;
    // The ring is looked up by object name under the window, with a wait because it may go after
    // the fader does.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !window.findChild<QWidget*>(QStringLiteral("focusRing")); }));
    qApp->setStyleSheet(QString());
}

} // namespace
} // namespace quorvane
