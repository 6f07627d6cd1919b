// The small controls the recorder panels are made of: the load-to-cart menu, the talk-over
// slider and the monitor key.
#include "ScreenStation.h"
#include "Screenshots.h"
#include "voice/TestMic.h"
#include "voice/TestOutput.h"

#include "carts/CartBank.h"
#include "support/TestSignals.h"
#include "ui/screens/studio/FXSlider.h"
#include "ui/screens/studio/LoadToCartMenu.h"
#include "ui/screens/studio/MonitorButton.h"
#include "ui/toolkit/Rack.h"
#include "ui/toolkit/RackTheme.h"
#include "voice/FastMicInput.h"
#include "voice/VoiceFXStore.h"
#include "voice/VoiceMonitor.h"

#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace quorvane {
namespace {

// An item that opens a submenu is listed by its own text only; the submenu has to be read with a
// call of its own.
QStringList texts(const QMenu* menu)
{
    QStringList out;
    for (const QAction* a : menu->actions())
        out << (a->isSeparator() ? QStringLiteral("--") : a->text());
    return out;
}

// Gives a full bank of empty pads. The ids are set because padText() receives just the one cart
// and needs the id to work out the pad number.
std::vector<Cart> pads()
{
    std::vector<Cart> carts(CartBank::kPadCount);
    for (int i = 0; i < CartBank::kPadCount; ++i)
        carts[size_t(i)].id = i;
    return carts;
}

TEST(LoadToCartMenuTexts, NextEmptyAndPadLines)
{
    std::vector<Cart> carts = pads();
    EXPECT_EQ(LoadToCartMenu::nextEmpty(carts), 0);
    carts[0].name = "Named but no file";
    EXPECT_EQ(LoadToCartMenu::nextEmpty(carts), 0) << "a name alone does not fill a pad";
    EXPECT_EQ(LoadToCartMenu::padText(carts[0]), "Pad 1 (empty)");
    // Filling ids 0 to 11 takes up the whole first page, so the next empty pad is id 12.
    for (int i = 0; i < 12; ++i)
        carts[size_t(i)].path = "/pads/x.wav";
    EXPECT_EQ(LoadToCartMenu::nextEmpty(carts), 12);
    // There are twelve pads to a page and both numbers count from 1. Id 12 is 12 / 12 + 1 = page 2
    // and 12 % 12 + 1 = pad 1; id 143 is page 12, pad 12.
    EXPECT_EQ(LoadToCartMenu::nextEmptyText(12), "Next Empty Pad (Page 2, Pad 1)");
    EXPECT_EQ(LoadToCartMenu::nextEmptyText(143), "Next Empty Pad (Page 12, Pad 12)");
    // A pad with a file but no name still counts as filled, so its line offers a replacement with
    // nothing between the quotes.
    carts[4].name.clear();
    EXPECT_EQ(LoadToCartMenu::padText(carts[4]), "Pad 5 \u2014 replace \u201C\u201D");
    carts[13].name = "Gone";
    carts[13].path = "/pads/gone.wav";
    // The line gives the pad's place on its page and not in the bank: id 13 is 13 % 12 + 1 = pad
    // 2.
    EXPECT_EQ(LoadToCartMenu::padText(carts[13]), "Pad 2 \u2014 replace \u201CGone\u201D");
    for (Cart& c : carts)
        c.path = "/pads/x.wav";
    // With each pad filled there is no id to return, and the result is empty. It must be told
    // apart from id 0, which is a valid pad.
    EXPECT_FALSE(LoadToCartMenu::nextEmpty(carts));
}

// Opens the menu twice with a change to the bank in between, which shows that the lines are made
// afresh on opening and that a choice is reported as a pad id in the signal.
TEST(LoadToCartMenuTest, BuiltFromTheBankWhenItOpens)
{
    test::ScreenStation station;
    CartBank& bank = station.state().carts();
    LoadToCartMenu menu(bank);
    QSignalSpy chosen(&menu, &LoadToCartMenu::padChosen);
    Q_EMIT menu.menu()->aboutToShow();
    QStringList items = texts(menu.menu());
    // Fourteen entries are the next empty pad, a separator and the twelve pages.
    ASSERT_EQ(items.size(), 14);
    EXPECT_EQ(items[0], "Next Empty Pad (Page 1, Pad 1)");
    EXPECT_EQ(items[1], "--");
    EXPECT_EQ(items[2], "Page 1");
    EXPECT_EQ(items[13], "Page 12");
    QMenu* page12 = menu.menu()->actions()[13]->menu();
    ASSERT_TRUE(page12);
    EXPECT_EQ(page12->actions().size(), 12);
    // The last pad of the last page is 11 * 12 + 11 = 143.
    page12->actions()[11]->trigger();
    ASSERT_EQ(chosen.count(), 1);
    // takeFirst() also removes the signal from the spy, so later counts begin at zero again.
    EXPECT_EQ(chosen.takeFirst()[0].toInt(), 143);

    QTemporaryDir dir;
    const QString file = dir.filePath("Rock & Roll.wav");
    const auto s = test::signals::sine(440, 0.5, 48000);
    ASSERT_TRUE(test::writeWav(file, {s, s}, 48000));
    // Pad 0 gets a real WAV file, which moves the next empty pad on to id 1. The pad's name comes
    // from the file name, and its ampersand is doubled in the menu text so that Qt shows it.
    ASSERT_TRUE(bank.assign(0, file));
    Q_EMIT menu.menu()->aboutToShow();
    items = texts(menu.menu());
    EXPECT_EQ(items[0], "Next Empty Pad (Page 1, Pad 2)");
    EXPECT_EQ(texts(menu.menu()->actions()[2]->menu())[0], "Pad 1 \u2014 replace \u201CRock && Roll\u201D");
    menu.menu()->actions()[0]->trigger();
    EXPECT_EQ(chosen.takeFirst()[0].toInt(), 1);

    // Disabled, a click does not open it.
    menu.setEnabled(false);
    menu.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&menu));
    QTest::mouseClick(&menu, Qt::LeftButton);
    EXPECT_FALSE(menu.menu()->isVisible());
    // The earlier signals have been taken out of the spy, so anything found here would come from
    // the click on the disabled button.
    EXPECT_EQ(chosen.count(), 0);
}

TEST(LoadToCartMenuTest, Screenshot)
{
    if (!test::screenshotsWanted())
        GTEST_SKIP() << "pictures for make screenshots only";
    test::ScreenStation station;
    RackTheme::apply(*qApp);
    QWidget host;
    host.resize(520, 420);
    LoadToCartMenu menu(station.state().carts(), &host);
    menu.move(10, 10);
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    test::expectScreenshot(host, QStringLiteral("load-to-cart-button"));
    Q_EMIT menu.menu()->aboutToShow();
    // popup() returns at once, unlike exec(), so the test can go on to take the picture while the
    // menu is open.
    menu.menu()->popup(host.mapToGlobal(QPoint(10, 40)));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(menu.menu()));
    test::expectScreenshot(*menu.menu(), QStringLiteral("load-to-cart-menu"));
    menu.menu()->hide();
}

// Checks the slider's number text. Halves go away from zero: 2.5 gives "3 s" and 0.5 gives "1 s",
// where rounding to even would give 2 and 0. A percentage ignores the unit and the decimals, so
// 0.125 is 12.5 and reads "13%". Only dB values get a plus sign, and -0.04 dB rounds to "0.0 dB"
// without a minus. An empty unit still leaves the space after the number.
TEST(FXSliderReadout, HalvesAwayFromZeroAtItsDecimals)
{
    const struct {
        float v;
        const char* unit;
        int decimals;
        bool percent;
        const char* text;
    } cases[] = {
        {0.25f, "", 1, true, "25%"},     {0.125f, "s", 2, true, "13%"},
        {3, "s", 0, false, "3 s"},       {2.5f, "dB", 1, false, "+2.5 dB"},
        {-4, "dB", 1, false, "-4.0 dB"}, {0, "dB", 1, false, "0.0 dB"},
        {1, "ms", 0, false, "1 ms"},     {2, "", 0, false, "2 "},
        {2.5f, "s", 0, false, "3 s"},    {0.5f, "s", 0, false, "1 s"},
        {0.4f, "s", 0, false, "0 s"},    {-0.04f, "dB", 1, false, "0.0 dB"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FXSlider::readout(c.v, QString::fromUtf8(c.unit), c.decimals, c.percent),
                  QString::fromUtf8(c.text))
            << c.v << " " << c.unit;
}

TEST(FXSliderTest, WritesTheFloatInsideItsRangeAndIgnoresDoubleClicks)
{
    test::ScreenStation station;
    float overlap = 3;
    std::vector<float> written;
    // The slider reads and writes through the two functions, so the variable stands in for a
    // store, and the list keeps each write for checking against the range.
    FXSlider slider(
        QStringLiteral("TALK OVER"), [&] { return overlap; },
        [&](float v) {
            overlap = v;
            written.push_back(v);
        },
        {0, 10}, QStringLiteral("s"), 0, false);
    slider.resize(400, 30);
    slider.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&slider));
    EXPECT_EQ(slider.readoutText(), "3 s");
    // The handle moves in whole steps over the range: 3 out of 0 to 10 is three tenths of the way,
    // which is 3000 of 10000 steps.
    EXPECT_EQ(slider.findChild<QSlider*>("slider")->value(), 3000);

    // The handle's place depends on the style, so the style is asked for it. The option is filled
    // in by hand with the slider's own range and value, since QSlider's function for that is
    // protected.
    QStyleOptionSlider option;
    option.initFrom(slider.findChild<QSlider*>("slider"));
    option.minimum = 0;
    option.maximum = FXSlider::kSteps;
    option.sliderPosition = option.sliderValue = slider.findChild<QSlider*>("slider")->value();
    option.orientation = Qt::Horizontal;
    const QRect handle = slider.findChild<QSlider*>("slider")->style()->subControlRect(
        QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, slider.findChild<QSlider*>("slider"));
    // One double click lands on the handle and one on the left part of the row. Neither may write,
    // so the value stays at 3.
    QTest::mouseDClick(slider.findChild<QSlider*>("slider"), Qt::LeftButton, {}, handle.center());
    QTest::mouseDClick(&slider, Qt::LeftButton, {}, QPoint(20, 15));
    EXPECT_TRUE(written.empty());
    EXPECT_EQ(overlap, 3);

    QTest::mousePress(slider.findChild<QSlider*>("slider"), Qt::LeftButton, {}, handle.center());
    // The drag goes on 50 pixels past the right edge, to show that the value stops at the end of
    // the range however far the mouse goes.
    for (int x = handle.center().x(); x < slider.width() + 50; x += 7)
        QTest::mouseMove(slider.findChild<QSlider*>("slider"), QPoint(x, handle.center().y()));
    QTest::mouseRelease(slider.findChild<QSlider*>("slider"), Qt::LeftButton, {},
                        QPoint(slider.width() + 50, handle.center().y()));
    // Without a write the loop below would pass with nothing to check.
    ASSERT_FALSE(written.empty());
    for (float v : written) {
        EXPECT_GE(v, 0);
        EXPECT_LE(v, 10);
    }
    EXPECT_EQ(overlap, 10);
    EXPECT_EQ(slider.readoutText(), "10 s");
}

// Two devices share id 9, and the first in the list gives its name. No choice, an id that is not
// listed, and an empty list all fall back to the default output, so the label never stays blank.
TEST(MonitorButtonLabel, NamesTheFirstListedDeviceWithTheChosenId)
{
    using Info = VoiceMonitor::OutputDevice;
    const std::vector<Info> outputs = {Info{7, "Headphones", "hp", 2}, Info{9, "Desk", "desk", 2},
                                       Info{9, "Desk again", "desk2", 2}};
    EXPECT_EQ(MonitorButton::outputName(outputs, std::nullopt), "\u2192 Default output");
    EXPECT_EQ(MonitorButton::outputName(outputs, 7), "\u2192 Headphones");
    EXPECT_EQ(MonitorButton::outputName(outputs, 9), "\u2192 Desk");
    EXPECT_EQ(MonitorButton::outputName(outputs, 3), "\u2192 Default output");
    EXPECT_EQ(MonitorButton::outputName({}, 7), "\u2192 Default output");
}

// Builds the monitor on test devices: the microphone factory feeds the input, and the monitor
// opens its output through the test outputs, which list each sink opened. The button comes last,
// as it refers to the monitor, and so goes first on destruction; the monitor in turn goes before
// the outputs its function uses.
class MonitorButtonTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        input = std::make_shared<FastMicInput>(mic.factory());
        monitor = std::make_unique<VoiceMonitor>(
            fx, input, [this](audio::Graph& g, const std::string& sink, std::string* error) {
                return outputs.open(g, sink, error);
            });
        button = std::make_unique<MonitorButton>(*monitor);
    }
    // Handling one event can post another, so the queue is run several times. The fixed count
    // means it cannot wait for ever.
    void settle()
    {
        for (int i = 0; i < 20; ++i)
            QApplication::processEvents();
    }

    test::ScreenStation station;
    VoiceFXStore fx;
    test::TestMic mic;
    test::TestOutputs outputs;
    std::shared_ptr<FastMicInput> input;
    std::unique_ptr<VoiceMonitor> monitor;
    std::unique_ptr<MonitorButton> button;
};

/// How far a colour is from another, the largest of its three channels' differences.
int distance(QColor a, QColor b)
{
    // For (10, 200, 90) and (30, 190, 90) the differences are 20, 10 and 0, so the distance is 20.
    return std::max(
        {std::abs(a.red() - b.red()), std::abs(a.green() - b.green()), std::abs(a.blue() - b.blue())});
}

/// The colour of the key's face just inside its top edge, clear of the label.
QColor faceOf(QPushButton* key)
{
    // The key may never have been shown, so it is given its natural size before it is drawn.
    // grab() paints it without needing a window on screen.
    key->resize(key->sizeHint());
    return key->grab().toImage().pixelColor(key->width() / 2, 7);
}

TEST_F(MonitorButtonTest, TheKeyIsLitInTheSkinsCyanWhileTheMonitorRuns)
{
    for (StationSkin skin : {StationSkin::rack, StationSkin::arctic}) {
        // The skin is set before the button is made, and a new button is made for each skin, so
        // none carries colours over from the one before.
        Rack::setSkin(skin);
        SCOPED_TRACE(int(skin));
        MonitorButton fresh(*monitor);
        // Unlit has to be more than 60 from the accent and lit less than 24, which allows for
        // shading on the face. A colour in between fails both ways.
        EXPECT_GT(distance(faceOf(fresh.findChild<QPushButton*>("monitorKey")), Rack::current().cyan), 60)
            << "plain while the monitor is off";
        QTest::mouseClick(fresh.findChild<QPushButton*>("monitorKey"), Qt::LeftButton);
        settle();
        ASSERT_TRUE(monitor->isOn());
        EXPECT_LT(distance(faceOf(fresh.findChild<QPushButton*>("monitorKey")), Rack::current().cyan), 24)
            << "lit in the accent while it runs";
        QTest::mouseClick(fresh.findChild<QPushButton*>("monitorKey"), Qt::LeftButton);
        EXPECT_GT(distance(faceOf(fresh.findChild<QPushButton*>("monitorKey")), Rack::current().cyan), 60)
            << "plain again once it stops";
    }
    // The skin is shared by the whole program, so it is put back for the tests that follow.
    test::resetSkin();
}

TEST_F(MonitorButtonTest, TheKeySwitchesTheMonitorAndTheMenuRestartsIt)
{
    EXPECT_EQ(button->findChild<QPushButton*>("monitorKey")->text(), "Monitor");
    EXPECT_EQ(button->findChild<QToolButton*>("outputButton")->text(), "\u2192 Default output");
    QTest::mouseClick(button->findChild<QPushButton*>("monitorKey"), Qt::LeftButton);
    settle();
    ASSERT_TRUE(monitor->isOn());
    EXPECT_EQ(button->findChild<QPushButton*>("monitorKey")->text(), "Monitor ON");
    // Each opening of an output adds a sink to the list, so its size tells how many times the
    // monitor has started.
    ASSERT_EQ(outputs.sinks.size(), 1u);

    // No devices listed: the default item, two separators and the refresh.
    Q_EMIT button->findChild<QMenu*>("outputMenu")->aboutToShow();
    EXPECT_EQ(texts(button->findChild<QMenu*>("outputMenu")),
              QStringList({"System default output", "--", "--", "Refresh list"}));
    // The choice already made, chosen again, restarts the running monitor.
    button->findChild<QMenu*>("outputMenu")->actions()[0]->trigger();
    settle();
    EXPECT_TRUE(monitor->isOn());
    // The second sink proves a real restart: the monitor was on before and is on after, so isOn()
    // alone would not show it.
    EXPECT_EQ(outputs.sinks.size(), 2u);
    EXPECT_FALSE(monitor->outputID());

    // Item 3 is the refresh, after the default item and the two separators.
    button->findChild<QMenu*>("outputMenu")->actions()[3]->trigger();
    EXPECT_FALSE(monitor->outputID());
    EXPECT_EQ(outputs.sinks.size(), 2u) << "a refresh touches nothing but the list";

    QTest::mouseClick(button->findChild<QPushButton*>("monitorKey"), Qt::LeftButton);
    EXPECT_FALSE(monitor->isOn());
    // Stopping takes effect at once, with no events to run, and leaves no old message behind.
    EXPECT_EQ(monitor->status(), "");
    EXPECT_EQ(button->findChild<QPushButton*>("monitorKey")->text(), "Monitor");
}

} // namespace
} // namespace quorvane
