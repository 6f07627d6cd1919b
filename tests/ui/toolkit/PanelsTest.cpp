/*
 * Drives the bus faders, a channel strip and the playout fader panel with synthetic mouse events,
 * and compares three things that must agree: the engine's mixer, the values in the user defaults
 * and the text a fader shows. The fixture starts each test from reset defaults and a new engine on
 * the offline renderer, so values left by one test don't reach the next. Most checks go from a
 * drag or click to the store; some go the other way, writing to the mixer or the defaults and
 * expecting the fader to follow.
 */
#include "Screenshots.h"

#include "core/StationDefaults.h"
#include "core/UserDefaults.h"
#include "playout/PlayoutEngine.h"
#include "support/TempStation.h"
#include "ui/toolkit/BusFader.h"
#include "ui/toolkit/ChannelStrip.h"
#include "ui/toolkit/DAWButton.h"
#include "ui/toolkit/LiveMixerPanel.h"
#include "ui/toolkit/PlayoutFaders.h"
#include "ui/toolkit/Rack.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTest>

#include <gtest/gtest.h>

namespace quorvane {
namespace {

/// The station's engine on the offline renderer, with the station defaults registered.
class PanelsTest : public ::testing::Test {
protected:
    // The order matters: the reset replaces the standard defaults, so the station's are registered
    // after it, and the engine is built last, when they are already in place. The `station` member
    // exists before any of this, since members are constructed before SetUp runs.
    void SetUp() override
    {
        test::resetSkin();
        registerStationDefaults(UserDefaults::standard());
        auto options = PlayoutEngine::Options::offline();
        engine = std::make_unique<PlayoutEngine>(std::move(options));
    }
    void TearDown() override
    {
        // The engine goes before the defaults are reset, so it is never alive across the reset.
        engine.reset();
        test::resetSkin();
    }

    // Drags `fader`'s cap by `dy` points (downward positive).
    static void drag(VFader& fader, qreal dy)
    {
        // Taken once, before the press: the cap moves during the drag, so asking for it again
        // would give another point.
        const QPointF from = fader.capRect().center();
        QTest::mousePress(&fader, Qt::LeftButton, {}, from.toPoint());
        // Built by hand to carry a fractional position and the drag state: a move names no button
        // of its own but lists the left one as held. Press and release round to whole pixels.
        // sendEvent delivers at once, so the move is handled before the release.
        QMouseEvent move(QEvent::MouseMove, from + QPointF(0, dy), fader.mapToGlobal(from + QPointF(0, dy)),
                         Qt::NoButton, Qt::LeftButton, {});
        QApplication::sendEvent(&fader, &move);
        QTest::mouseRelease(&fader, Qt::LeftButton, {}, (from + QPointF(0, dy)).toPoint());
    }

    test::TempStation station;
    std::unique_ptr<PlayoutEngine> engine;
};

TEST_F(PanelsTest, BusFaderStoresTheBottomAndResetsToUnity)
{
    MixerState& mixer = engine->mixer();
    BusFader fader(mixer, MixerChannel::master, 230, 40, true);
    fader.resize(fader.sizeHint());
    fader.show();
    // Goes 50 points past the end of the travel, so the gain has to stop at -60 rather than run
    // on.
    drag(fader, fader.travel() + 50);
    EXPECT_EQ(mixer.gainDB(MixerChannel::master), -60);
    // The fallback of 99 can't be mistaken for the stored value, so a missing key fails here.
    EXPECT_EQ(UserDefaults::standard().doubleValue(QStringLiteral("mixer.gain.4"), 99), -60);
    // At the bottom the fader shows a minus sign and infinity in place of the -60 the mixer holds.
    EXPECT_EQ(fader.readout(), QString::fromUtf8("\u2212\u221E"));
    // The cap is looked up again because the drag has moved it to the bottom.
    QTest::mouseDClick(&fader, Qt::LeftButton, {}, fader.capRect().center().toPoint());
    EXPECT_EQ(mixer.gainDB(MixerChannel::master), 0);
    EXPECT_EQ(fader.readout(), QStringLiteral("0.0 dB"));

    // A gain set elsewhere shows at once.
    mixer.setGain(MixerChannel::master, -6);
    EXPECT_EQ(fader.readout(), QStringLiteral("-6.0 dB"));
}

TEST_F(PanelsTest, StripMuteButtonMutesWithoutTouchingTheGain)
{
    MixerState& mixer = engine->mixer();
    mixer.setGain(MixerChannel::deckA, -9);
    auto* fader = new BusFader(mixer, MixerChannel::deckA, 200, 40, false);
    ChannelStrip strip(QStringLiteral("DECK A"), Rack::current().amber, 62, QStringLiteral("M"),
                       mixer.isMuted(MixerChannel::deckA), fader);
    // The strip is linked to the mixer here, by the handler. It toggles first and then copies the
    // mixer's state to the button; read before the toggle, the button would get the old state.
    QObject::connect(strip.muteButton(), &QAbstractButton::clicked, &mixer, [&] {
        mixer.toggleMute(MixerChannel::deckA);
        strip.muteButton()->setOn(mixer.isMuted(MixerChannel::deckA));
    });
    strip.show();
    EXPECT_EQ(strip.muteButton()->color(), Rack::current().amber)
        << "an M button is amber whatever the strip";

    QTest::mouseClick(strip.muteButton(), Qt::LeftButton);
    EXPECT_TRUE(mixer.isMuted(MixerChannel::deckA));
    EXPECT_TRUE(strip.muteButton()->isOn());
    // Muting leaves the stored gain and the readout at -9 and takes the linear level to 0, so
    // unmuting can return to the old level without anything being remembered elsewhere.
    EXPECT_EQ(mixer.gainDB(MixerChannel::deckA), -9);
    EXPECT_EQ(mixer.linear(MixerChannel::deckA), 0);
    EXPECT_EQ(fader->readout(), QStringLiteral("-9.0 dB"));
    QTest::mouseClick(strip.muteButton(), Qt::LeftButton);
    EXPECT_FALSE(mixer.isMuted(MixerChannel::deckA));
    // -9 dB is 10^(-9/20), about 0.355; the tolerance allows for float rounding.
    EXPECT_NEAR(mixer.linear(MixerChannel::deckA), std::pow(10.f, -9.f / 20), 1e-6);
}

// The live mixer's narrowest strips, in the skins of both label designs: the plates still
// tell the strips apart, MUSIC DROP on two lines where one would cut it.
TEST_F(PanelsTest, NarrowestStripsShowTheirWholeNames)
{
    for (StationSkin skin : {StationSkin::rack, StationSkin::graphite}) {
        // Set before the strip is made, as the strip's colour and the label design are read from
        // the current palette.
        Rack::setSkin(skin);
        const QString design =
            Rack::current().monoLabels ? QStringLiteral("monospaced") : QStringLiteral("proportional");
        for (const char* name : {"MIC", "DECK A", "MUSIC DROP"}) {
            SCOPED_TRACE(std::string(name) + ", " + design.toStdString());
            ChannelStrip strip(QString::fromLatin1(name), Rack::current().violet,
                               LiveMixerPanel::stripWidth(0), QStringLiteral("ON"), false, new QWidget);
            strip.show();
            EXPECT_TRUE(strip.nameFits());
            // MUSIC DROP in the rack skin gives "strip-monospaced-music-drop"; the design is part
            // of the name so that the second skin doesn't overwrite the first one's pictures.
            test::saveScreenshot(strip, QStringLiteral("strip-%1-%2")
                                            .arg(design, QString::fromLatin1(name).toLower().replace(
                                                             QLatin1Char(' '), QLatin1Char('-'))));
        }
    }
}

TEST_F(PanelsTest, PlayoutFadersStoreSnappedValues)
{
    using S = PlayoutFaders::Setting;
    struct Case {
        S setting;
        float dragged;
        double stored;
    };
    // Values go to the nearest step, and halves go away from zero. Cross-fade steps by 0.5: 3.2 is
    // 6.4 steps, so 6 and 3.0; 3.25 is 6.5 steps, so 7 and 3.5. Silence steps by 1, so -45.5
    // becomes -46. Duck steps by 0.05: 0.125 is 2.5 steps, so 3 and 0.15.
    const Case cases[] = {{S::crossfade, 3.2f, 3.0},   {S::crossfade, 3.3f, 3.5},
                          {S::crossfade, 3.25f, 3.5},  {S::hardFade, 0, 0},
                          {S::silenceDB, -45.5f, -46}, {S::deadAir, 6.5f, 7},
                          {S::duckLevel, 0.125f, 0.15}};
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(PlayoutFaders::quantise(c.setting, c.dragged), c.stored) << c.dragged;

    PlayoutFaders panel(engine->mixer(), 200, 40);
    panel.show();
    // Defaults before anything is stored, as the station registers them.
    const char* readouts[] = {"5.0 s", "2.0 s", "25%", "-50 dB", "6 s"};
    // The index is cast to a Setting, so `readouts` has to follow the order of the enumerators.
    for (int i = 0; i < PlayoutFaders::kSettingCount; ++i)
        EXPECT_EQ(panel.fader(S(i))->readout(), QString::fromLatin1(readouts[i]));

    // A drag to the bottom of X-FADE stores 0 under its key.
    VFader* xfade = panel.fader(S::crossfade);
    drag(*xfade, xfade->travel());
    // The fallback of -1 tells a value that was never stored from a stored 0.
    EXPECT_EQ(UserDefaults::standard().userValue(QStringLiteral("crossfadeSeconds")).toDouble(-1), 0);
    EXPECT_EQ(xfade->readout(), QStringLiteral("0.0 s"));

    // A drag lands on DUCK's step.
    VFader* duck = panel.fader(S::duckLevel);
    // A negative distance drags upward. 0.415 is 8.3 steps of 0.05, which rounds to 8, hence 0.40.
    drag(*duck, -0.3 * duck->travel()); // 0.25 + 0.3 × 0.55 = 0.415 → 0.40
    EXPECT_DOUBLE_EQ(UserDefaults::standard().doubleValue(QStringLiteral("duckLevel")), 0.4);
    EXPECT_EQ(duck->readout(), QStringLiteral("40%"));

    // Double-clicks restore the listed values.
    for (int i = 0; i < PlayoutFaders::kSettingCount; ++i) {
        // X-FADE and DUCK were moved above and have something to restore; the other three are
        // still at their defaults and must stay there.
        VFader* f = panel.fader(S(i));
        QTest::mouseDClick(f, Qt::LeftButton, {}, f->capRect().center().toPoint());
        EXPECT_DOUBLE_EQ(UserDefaults::standard().doubleValue(PlayoutFaders::key(S(i))),
                         PlayoutFaders::defaultValue(S(i)));
    }
}

/// Counts the paint events a widget receives.
class PaintCounter : public QObject {
public:
    int paints = 0;
    bool eventFilter(QObject*, QEvent* event) override
    {
        paints += event->type() == QEvent::Paint;
        // Returning false passes the event on, so the watched fader still paints itself.
        return false;
    }
};

TEST_F(PanelsTest, AKeyWrittenElsewhereRedrawsItsFader)
{
    PlayoutFaders panel(engine->mixer(), 200, 40);
    panel.resize(panel.sizeHint());
    panel.show();
    // The paint counts below mean nothing for a window that isn't on screen, so the test stops
    // here if it never gets there.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    VFader* deadAir = panel.fader(PlayoutFaders::Setting::deadAir);
    const QRectF before = deadAir->capRect();
    // Declared after the panel and so destroyed before it; Qt drops an event filter when the
    // filter object goes.
    PaintCounter counter;
    deadAir->installEventFilter(&counter);
    // Paints still waiting from the first showing are handled now, so that they aren't taken for
    // the redraw looked for below.
    QApplication::processEvents();
    const int painted = counter.paints;

    UserDefaults::standard().setValue(QStringLiteral("deadAirSeconds"), 30.0);
    // A repaint is queued rather than done inside setValue, so the event loop has to run until one
    // arrives.
    EXPECT_TRUE(QTest::qWaitFor([&] { return counter.paints > painted; }));
    EXPECT_EQ(deadAir->readout(), QStringLiteral("30 s"));
    // From the default 6 s to 30 s the cap goes up, and y grows downward, so its top gets smaller.
    EXPECT_LT(deadAir->capRect().top(), before.top());
    test::saveScreenshot(panel, QStringLiteral("playout-faders"));
}

} // namespace
} // namespace quorvane
