/*
 * Checks the station's mixer view from two sides: the static functions that turn the room into
 * fader sizes, and a live view in a window, wired to an offline engine and a test microphone. In
 * the second, changes go both ways between the faders and the mixer or the live microphone, and
 * the view is then shrunk to show that the faders are resized and not rebuilt. The steps share one
 * view and build on each other, so their order counts.
 */
#include "Screenshots.h"

#include "core/StationDefaults.h"
#include "core/UserDefaults.h"
#include "playout/PlayoutEngine.h"
#include "support/TempStation.h"
#include "ui/toolkit/BusFader.h"
#include "ui/toolkit/PlayoutFaders.h"
#include "ui/toolkit/Rack.h"
#include "ui/toolkit/StationMixerView.h"
#include "ui/toolkit/VFader.h"
#include "voice/FastMicInput.h"
#include "voice/LiveMic.h"
#include "voice/VoiceFXStore.h"

#include "../../voice/TestMic.h"

#include <QApplication>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

namespace quorvane {
namespace {

TEST(StationMixerSizes, CapThenFloor)
{
    // The width stays between 36 and 70: 700 gives 49, in between, while 100 and 1400 meet the
    // limits.
    const struct {
        qreal w, fw;
    } widths[] = {{500, 36}, {700, 49}, {910, 70}, {1400, 70}, {100, 36}};
    for (const auto& c : widths)
        EXPECT_EQ(StationMixerView::faderWidth(c.w), c.fw) << c.w;
    // The rows fit the height less 96, kept between 80 and 420: 400 gives 304, 516 just reaches
    // 420, 150 would give 54 and is raised to 80.
    const struct {
        qreal h, fh;
    } heights[] = {{150, 80}, {400, 304}, {516, 420}, {900, 420}, {0, 80}};
    for (const auto& c : heights)
        EXPECT_EQ(StationMixerView::faderHeight(c.h), c.fh) << c.h;
}

TEST(StationMixerViewTest, FadersFollowTheRoomAndDriveTheStores)
{
    test::TempStation station;
    test::resetSkin();
    registerStationDefaults(UserDefaults::standard());
    auto options = PlayoutEngine::Options::offline();
    PlayoutEngine engine(std::move(options));
    VoiceFXStore fx;
    test::TestMic mic;
    // Built on the engine, the effects store and the microphone's factory, so it is declared after
    // them and destroyed before them.
    LiveMic live(engine, fx, std::make_shared<FastMicInput>(mic.factory()));
    {
        QWidget window;
        window.resize(1000, 560);
        // The view is on the stack and also a child of the window. Declared after it, the view is
        // destroyed first and leaves the window's children; in the other order the window would
        // try to delete it.
        StationMixerView view(engine.mixer(), live, &window);
        view.resize(1000, 560);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        QApplication::processEvents();
        EXPECT_GE(view.currentFaderWidth(), 60);
        EXPECT_GT(view.currentFaderHeight(), 300);

        const auto buses = view.findChildren<BusFader*>();
        ASSERT_EQ(buses.size(), 2);
        QStringList captions;
        for (auto* f : buses)
            captions << f->config().label;
        // Also fixes the order of the list: index 1 is used as the master below.
        EXPECT_EQ(captions, QStringList({"CARTS", "MASTER"}));
        EXPECT_EQ(view.findChildren<PlayoutFaders*>().size(), 1);
        for (auto* f : buses)
            EXPECT_EQ(f->config().faderWidth, view.currentFaderWidth());

        // The master fader drives the engine's mixer.
        BusFader* master = buses[1];
        QTest::mouseDClick(master, Qt::LeftButton, {}, master->capRect().center().toPoint());
        engine.mixer().setGain(MixerChannel::master, -24);
        EXPECT_EQ(master->readout(), QStringLiteral("-24.0 dB"));
        test::saveScreenshot(view, QStringLiteral("station-mixer"));

        // The LIVE MIC group: the gain writes the microphone's; the talk-over faders rest
        // while talk-over is off and wake when it is switched on elsewhere.
        QStringList live3;
        for (int i = 0; i < 3; ++i)
            live3 << view.liveFader(i)->config().label;
        EXPECT_EQ(live3, QStringList({"MIC GAIN", "VOICE CUT", "RELEASE"}));
        live.setTalkover(false);
        EXPECT_TRUE(view.liveFader(0)->isEnabled());
        EXPECT_FALSE(view.liveFader(1)->isEnabled());
        EXPECT_FALSE(view.liveFader(2)->isEnabled());
        // A resting fader goes on showing its value; it just can't be moved.
        EXPECT_EQ(view.liveFader(1)->readout(), "+12.0 dB");
        live.setTalkover(true);
        EXPECT_TRUE(view.liveFader(1)->isEnabled());
        EXPECT_TRUE(view.liveFader(2)->isEnabled());
        live.setReleaseSeconds(1.2);
        EXPECT_EQ(view.liveFader(2)->readout(), "1.2 s");
        view.liveFader(0)->increment();
        // One step up from 0 dB; the size of the step is left open.
        EXPECT_GT(live.gainDB(), 0.0f);
        QTest::mouseDClick(view.liveFader(0), Qt::LeftButton, {},
                           view.liveFader(0)->capRect().center().toPoint());
        EXPECT_EQ(live.gainDB(), 0.0f);

        // A new room resizes the faders in place: the one in hand keeps the focus, and every
        // fader of the row, the playout ones inside their own widget too, takes the new size.
        master->setFocus();
        // Becomes null if the view deletes the fader, so a rebuilt row is noticed without touching
        // a dangling pointer.
        const QPointer<BusFader> held(master);
        // Small enough for both sizes to end at their minimum, 36 and 80.
        view.resize(520, 200);
        QApplication::processEvents();
        EXPECT_EQ(view.currentFaderWidth(), 36);
        EXPECT_EQ(view.currentFaderHeight(), 80);
        ASSERT_TRUE(held);
        // The window remembers its focus child even when it isn't the active window, so this
        // doesn't depend on the desktop.
        EXPECT_EQ(window.focusWidget(), held.data());
        // The search goes through nested widgets and matches derived classes, so it finds the bus
        // faders as well as those in the playout panel.
        for (VFader* f : view.findChildren<VFader*>()) {
            SCOPED_TRACE(f->config().label.toStdString());
            EXPECT_EQ(f->config().faderWidth, 36);
            EXPECT_EQ(f->config().height, 80);
            EXPECT_EQ(f->size(), f->sizeHint());
        }
    }
    // After the block, when the window and its faders are gone and nothing is left to draw with
    // the old palette.
    test::resetSkin();
}

} // namespace
} // namespace quorvane
