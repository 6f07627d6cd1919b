/*
 * Runs the live mixer panel against a real engine, microphone path and headphone output, with test
 * microphones, offline audio outputs and a made-up device list in place of hardware. Clicks go in
 * through the panel and the results are read from the objects behind it, or the other way round.
 * Changes may reach the panel through the event loop, so tests let pending events run before they
 * check. The layout tests resize the panel and compare its parts with the static size functions.
 */
#include "Screenshots.h"

#include "audio/device/OfflineOutput.h"
#include "core/StationDefaults.h"
#include "core/UserDefaults.h"
#include "playout/PlayoutEngine.h"
#include "support/TempStation.h"
#include "ui/toolkit/ChannelStrip.h"
#include "ui/toolkit/DAWButton.h"
#include "ui/toolkit/LiveMixerPanel.h"
#include "ui/toolkit/VFader.h"
#include "voice/FastMicInput.h"
#include "voice/HeadphoneOut.h"
#include "voice/LiveMic.h"
#include "voice/MicCapture.h"
#include "voice/VoiceFXStore.h"

#include "../../voice/TestMic.h"

#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>

namespace quorvane {
namespace {

/// The panel builds its stack anew for a new size and lets the old one go later: the part
/// of that name on show is the visible one.
template <typename Part = QWidget> Part* shownPart(const QWidget& panel, const char* name)
{
    // Visibility is asked relative to the panel, so this also works in a test where the panel
    // itself has not been shown.
    for (Part* part : panel.findChildren<Part*>(QString::fromLatin1(name)))
        if (part->isVisibleTo(&panel))
            return part;
    // Records the failure and returns null, so callers that go on to use the part may assert on it
    // first.
    ADD_FAILURE() << "no " << name << " on show";
    return nullptr;
}

TEST(LiveMixerSizes, CapThenFloor)
{
    // The rows fit a strip of (width - 64) / 4, held between 52 and 92, and a fader 18 narrower,
    // held to at most 64. Width 300 gives 59 and 41; width 400 gives 84, where 66 is cut to 64.
    const struct {
        qreal w, strip, fader;
    } widths[] = {{200, 52, 34}, {300, 59, 41}, {400, 84, 64}, {500, 92, 64}, {900, 92, 64}};
    for (const auto& c : widths) {
        EXPECT_EQ(LiveMixerPanel::stripWidth(c.w), c.strip) << c.w;
        EXPECT_EQ(LiveMixerPanel::stripFaderWidth(c.w), c.fader) << c.w;
    }
    // These rows fit height - 150, held between 80 and 380: 400 gives 250, 200 would give 50 and
    // is raised to 80, and 600 would give 450 and is cut to 380.
    const struct {
        qreal h, fader;
    } heights[] = {{200, 80}, {400, 250}, {600, 380}, {900, 380}};
    for (const auto& c : heights)
        EXPECT_EQ(LiveMixerPanel::faderHeight(c.h), c.fader) << c.h;
}

class LiveMixerPanelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::resetSkin();
        registerStationDefaults(UserDefaults::standard());
        PlayoutEngine::Options options;
        // No timer and an offline output, so the engine neither runs by itself nor opens a sound
        // device.
        options.startTimer = false;
        options.makeOutput = [](audio::Graph& g, const QString&) { return offline(g); };
        engine = std::make_unique<PlayoutEngine>(std::move(options));
        fast = std::make_shared<FastMicInput>(mic.factory());
        // The fast path and the capture path get separate test microphones, so a test can make one
        // fail while the other still opens.
        live =
            std::make_unique<LiveMic>(*engine, fx, fast, std::make_shared<MicCapture>(captureMic.factory()));
        // Four made-up outputs cover the cases of the status line: a plain one, headphones, one
        // flagged as virtual, and "Split", which combines devices 3 and 2, that is Air and
        // Headphones. The second function names device 1, Speakers.
        phones = std::make_unique<HeadphoneOut>(
            *engine, [](audio::Graph& g, const std::string&, std::string*) { return offline(g); },
            HeadphoneOut::Devices{[] {
                                      return std::vector<audio::SinkInfo>{
                                          {1, "Speakers", 2, false, {}, "speakers"},
                                          {2, "Headphones", 2, false, {}, "headphones"},
                                          {3, "Air", 2, true, {}, "air"},
                                          {4, "Split", 2, false, {3, 2}, "split"},
                                      };
                                  },
                                  [] { return std::optional<uint32_t>(1); }});
        connectHeadphones(*live, *phones);
        settle();
    }
    void TearDown() override { test::resetSkin(); }
    static std::unique_ptr<audio::Output> offline(audio::Graph& g)
    {
        auto output = std::make_unique<audio::OfflineOutput>(g);
        output->start();
        return output;
    }
    // Handling one event can post another, so several rounds are run. This does not wait for time
    // to pass.
    void settle()
    {
        for (int i = 0; i < 20; ++i)
            QApplication::processEvents();
    }

    test::TempStation station;
    // Order matters: members are destroyed last to first, so the headphones and the live
    // microphone go before the engine they refer to.
    std::unique_ptr<PlayoutEngine> engine;
    VoiceFXStore fx;
    test::TestMic mic;
    test::TestMic captureMic;
    std::shared_ptr<FastMicInput> fast;
    std::unique_ptr<LiveMic> live;
    std::unique_ptr<HeadphoneOut> phones;
};

TEST_F(LiveMixerPanelTest, TheStatusLineSaysWhereTheVoiceIsHeard)
{
    LiveMixerPanel panel(*live, engine->mixer(), *phones);
    // Three outputs, each with the monitor on and off. For the virtual sink the note is the same
    // both times, since the voice is not heard there either way.
    const struct {
        const char* station;
        bool monitor;
        const char* note;
    } cases[] = {
        {"speakers", true, "MONITOR ON"},
        {"speakers", false, "MONITOR OFF \u00B7 voice off this computer's output"},
        {"split", true, "MONITOR \u2192 Headphones"},
        {"split", false, "MONITOR OFF \u00B7 stream still has your voice"},
        {"air", true, "Output is a virtual sink only \u2014 you hear the stream app, not this"},
        {"air", false, "Output is a virtual sink only \u2014 you hear the stream app, not this"},
    };
    live->goOffAir(QString()); // no status of its own: the note shows
    for (const auto& c : cases) {
        SCOPED_TRACE(c.station);
        phones->configure(c.station);
        live->setMonitor(c.monitor);
        EXPECT_EQ(panel.monitorNote(), QString::fromUtf8(c.note));
        EXPECT_EQ(panel.statusText(), QString::fromUtf8(c.note));
        EXPECT_EQ(shownPart<DAWButton>(panel, "monitorSwitch")->isOn(), c.monitor);
    }
    phones->configure("speakers");
    live->setMonitor(true);
    live->goOnAir();
    settle();
    ASSERT_TRUE(live->onAir());
    EXPECT_EQ(panel.statusText(), "MONITOR ON \u00B7 " + live->inputName());
}

TEST_F(LiveMixerPanelTest, TheMicButtonTogglesTheVoiceAndShowsTheLowLatencyPath)
{
    QWidget window;
    window.resize(340, 560);
    LiveMixerPanel panel(*live, engine->mixer(), *phones, &window);
    // The window is the panel's parent although both are on the stack. The panel is declared
    // later, so it is destroyed first and leaves the window's child list before the window would
    // delete it.
    panel.resize(340, 560);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_FALSE(panel.showsLowLatencyBadge());
    // Looked up anew on each use, because the panel may have rebuilt its stack and a kept pointer
    // would refer to the old key.
    const auto key = [&] { return shownPart(panel, "micKey"); };

    QTest::mouseClick(key(), Qt::LeftButton);
    settle();
    ASSERT_TRUE(live->onAir()) << live->status().toStdString();
    EXPECT_TRUE(panel.showsLowLatencyBadge());
    test::saveScreenshot(panel, QStringLiteral("live-mixer-on-air"));
    QTest::mouseClick(key(), Qt::LeftButton);
    EXPECT_FALSE(live->onAir());
    EXPECT_EQ(panel.statusText(), "Mic is off air.");

    // Through the capture input the badge stays away.
    mic.opens = false;
    QTest::mouseClick(key(), Qt::LeftButton);
    settle();
    ASSERT_TRUE(live->onAir()) << live->status().toStdString();
    EXPECT_FALSE(live->lowLatency());
    EXPECT_FALSE(panel.showsLowLatencyBadge());
}

TEST_F(LiveMixerPanelTest, InTheSmallestWindowTheWholeStackStaysInView)
{
    // The live mixer's share of the On Air screen in the smallest window, in the first
    // window with the welcome banner, and a roomy panel.
    const struct {
        QSize size;
        bool scrolls;
    } cases[] = {{QSize(278, 250), true}, {QSize(320, 280), true}, {QSize(340, 560), false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size.height());
        QWidget window;
        window.resize(c.size);
        LiveMixerPanel panel(*live, engine->mixer(), *phones, &window);
        panel.resize(c.size);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        settle();
        EXPECT_GE(panel.currentFaderHeight(), 80) << "the faders' floor holds";
        auto* pane = panel.findChild<QScrollArea*>();
        ASSERT_TRUE(pane);
        // A scroll range above 0 means the content is taller than the view; the roomy panel must
        // fit without scrolling.
        EXPECT_EQ(pane->verticalScrollBar()->maximum() > 0, c.scrolls);
        // The key and the status line show whole once the panel is scrolled to them.
        for (QWidget* part : {shownPart(panel, "micKey"), shownPart(panel, "liveMicStatus")}) {
            ASSERT_TRUE(part);
            pane->ensureWidgetVisible(part, 0, 0);
            settle();
            // The part's rectangle in viewport coordinates: containment then means that it shows
            // whole, not just in part.
            const QRect shown(part->mapTo(pane->viewport(), QPoint()), part->size());
            EXPECT_TRUE(pane->viewport()->rect().contains(shown))
                << part->objectName().toStdString() << " at " << shown.y() << "+" << shown.height() << " in "
                << pane->viewport()->height();
        }
    }
}

TEST_F(LiveMixerPanelTest, TheStripsAndKeysFollowTheRoomBothWays)
{
    // One panel, narrowed and widened again: the strips, their faders and the key across
    // them take each new room's sizes, as a panel built at that size would have them.
    QWidget window;
    window.resize(340, 560);
    LiveMixerPanel panel(*live, engine->mixer(), *phones, &window);
    panel.resize(340, 560);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const char* const strips[] = {"micStrip", "deckAStrip", "deckBStrip", "musicDropStrip"};
    // Shrinks, grows past the start and returns to it, so sizes left over from an earlier room
    // would show up.
    for (const QSize size : {QSize(278, 250), QSize(460, 700), QSize(340, 560)}) {
        SCOPED_TRACE(size.width());
        window.resize(size);
        panel.resize(size);
        settle();
        // The strips are sized from the scroll area's viewport, which can be smaller than the
        // panel, so the expected values start from there too.
        const QSize room = panel.findChild<QScrollArea*>()->viewport()->size();
        const qreal sw = LiveMixerPanel::stripWidth(room.width());
        EXPECT_EQ(panel.currentStripWidth(), sw);
        // The key spans the four strips plus 18: a room 340 wide gives strips of 69 and a key of
        // 294.
        EXPECT_EQ(shownPart(panel, "micKey")->width(), int(std::round(4 * sw + 18)));
        for (const char* name : strips) {
            SCOPED_TRACE(name);
            const ChannelStrip* strip = shownPart<ChannelStrip>(panel, name);
            ASSERT_TRUE(strip);
            EXPECT_EQ(strip->width(), int(std::round(sw)));
            const VFader* fader = strip->findChild<VFader*>();
            ASSERT_TRUE(fader);
            EXPECT_EQ(fader->config().faderWidth, LiveMixerPanel::stripFaderWidth(room.width()));
            EXPECT_EQ(fader->config().height, panel.currentFaderHeight());
            // The new configuration alone is not enough; the widget must also have been laid out
            // at the size that it asks for.
            EXPECT_EQ(fader->size(), fader->sizeHint());
        }
    }
}

TEST_F(LiveMixerPanelTest, TalkOverMutesAndEffectsActOnTheStores)
{
    QWidget window;
    window.resize(340, 560);
    LiveMixerPanel panel(*live, engine->mixer(), *phones, &window);
    panel.resize(340, 560);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // These look the parts up on each call, since a change may replace the widgets between two
    // steps.
    const auto talkover = [&] { return shownPart<DAWButton>(panel, "talkoverSwitch"); };
    const auto drop = [&] { return shownPart<VFader>(panel, "musicDropFader"); };
    const auto dropKey = [&] { return shownPart<ChannelStrip>(panel, "musicDropStrip")->muteButton(); };
    const auto deckAMute = [&] { return shownPart<ChannelStrip>(panel, "deckAStrip")->muteButton(); };

    // Talk-over off: the drop fader shows its value but does not move; either key brings it back.
    QTest::mouseClick(talkover(), Qt::LeftButton);
    EXPECT_FALSE(live->talkover());
    EXPECT_FALSE(drop()->isEnabled());
    // The key on the drop strip is lit while talk-over is on, so it stands for the same switch as
    // the talk-over button and can turn it back on.
    EXPECT_FALSE(dropKey()->isOn());
    EXPECT_EQ(drop()->readout(), "+6.0 dB");
    QTest::mouseClick(dropKey(), Qt::LeftButton);
    EXPECT_TRUE(live->talkover());
    EXPECT_TRUE(drop()->isEnabled());
    EXPECT_TRUE(talkover()->isOn());
    // Moves the depth away from 6 first, so the double-click has something to reset.
    live->setDuckDepthDB(9);
    QTest::mouseDClick(drop(), Qt::LeftButton, {}, drop()->capRect().center().toPoint());
    EXPECT_EQ(engine->programDucker().depthDB(), 6.0f);

    // A muted deck keeps its gain.
    engine->mixer().setGain(MixerChannel::deckA, -12);
    QTest::mouseClick(deckAMute(), Qt::LeftButton);
    EXPECT_TRUE(engine->mixer().isMuted(MixerChannel::deckA));
    EXPECT_TRUE(deckAMute()->isOn());
    EXPECT_EQ(engine->mixer().gainDB(MixerChannel::deckA), -12.0f);
    QTest::mouseClick(deckAMute(), Qt::LeftButton);
    EXPECT_FALSE(engine->mixer().isMuted(MixerChannel::deckA));

    // VOICE FX off, off air, applies the chain switched off at once.
    VoiceFXSettings s = fx.settings();
    s.enabled = true;
    s.noiseReduction = 0.5f;
    fx.setSettings(s);
    settle();
    // The noise reduction setting of 0.5 arrives as the gate amount, which gives the switch below
    // a value to bring down to 0.
    EXPECT_FLOAT_EQ(fast->dsp().gateAmount(), 0.5f);
    QTest::mouseClick(shownPart(panel, "voiceFXSwitch"), Qt::LeftButton);
    EXPECT_FALSE(live->useFX());
    // Checked without letting events run after the click, so the change has to be made directly by
    // the switch.
    EXPECT_EQ(fast->dsp().gateAmount(), 0.0f);
    test::saveScreenshot(panel, QStringLiteral("live-mixer"));
}

} // namespace
} // namespace quorvane
