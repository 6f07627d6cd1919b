/*
 * Checks the station sound screen from the arithmetic up to the running engine. Plain tests come
 * first: rounding of fader values, edits to a settings value, panel and grid sizes, and tile
 * colours. The fixture tests then drive a shown view with mouse input and read the result back
 * from the settings store, so a gesture passes from widget to store and from there to labels, lit
 * tiles, the effects chain and the saved file. One test builds the screen through its tab instead,
 * and the last takes pictures. Skin and defaults are set up before the engine, store and view that
 * follow.
 */
#include "FaderDrag.h"
#include "ScreenStation.h"
#include "Screenshots.h"

#include "audio/device/OfflineOutput.h"
#include "core/JSONStore.h"
#include "core/StationDefaults.h"
#include "core/UserDefaults.h"
#include "playout/PlayoutEngine.h"
#include "playout/StationFXChain.h"
#include "playout/StationFXStore.h"
#include "support/TempStation.h"
#include "ui/screens/sound/PresetGrid.h"
#include "ui/screens/sound/PresetTile.h"
#include "ui/screens/sound/SoundBindings.h"
#include "ui/screens/sound/SoundPanel.h"
#include "ui/screens/shell/TabScreens.h"
#include "ui/screens/sound/SoundView.h"
#include "ui/toolkit/DAWButton.h"
#include "ui/toolkit/Rack.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace quorvane {
namespace {

using Settings = StationFXSettings;

// The rounding function takes a value and a step but no range, so staying inside depends on both
// range ends being whole multiples of the step. With step 0.5, -3.25 is -6.5 steps, which goes to
// -7 and is stored as -3.5.
TEST(SoundBindings, EveryFaderRoundsHalvesAwayFromZeroInsideItsRange)
{
    // Many rows sit on a half step, where the rounding direction shows: 2050 is 20.5 hundreds and
    // becomes 2100. Others sit just beside one: 0.2249 is 4.498 steps of 0.05, so it drops to 4
    // steps, the lower end 0.2.
    const struct {
        float value;
        double step;
        float stored;
        float lower, upper;
    } cases[] = {
        {3.26f, 0.5, 3.5f, -12, 12},    {3.25f, 0.5, 3.5f, -12, 12},      {-3.25f, 0.5, -3.5f, -12, 12},
        {-3.24f, 0.5, -3.0f, -12, 12},  {11.9f, 0.5, 12, -12, 12},        {-11.8f, 0.5, -12, -12, 12},
        {5.75f, 0.5, 6, -12, 6},        {-0.25f, 0.5, -0.5f, -12, 6},     {20.5f, 1, 21, 20, 200},
        {199.6f, 1, 200, 20, 200},      {0.125f, 0.01, 0.13f, 0, 0.5f},   {0.495f, 0.01, 0.5f, 0, 0.5f},
        {0.25f, 0.1, 0.3f, 0.2f, 8},    {7.96f, 0.1, 8, 0.2f, 8},         {119.5f, 1, 120, 0, 120},
        {10.5f, 1, 11, 10, 250},        {0.625f, 0.05, 0.65f, 0.2f, 1},   {0.2249f, 0.05, 0.2f, 0.2f, 1},
        {2050, 100, 2100, 2000, 16000}, {15949, 100, 15900, 2000, 16000}, {85, 10, 90, 80, 800},
        {795, 10, 800, 80, 800},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.value << " step " << c.step);
        const float stored = sound::roundToStep(c.value, c.step);
        EXPECT_NEAR(stored, c.stored, 1e-5);
        // The bounds are compared without tolerance, unlike the value above. A result a single
        // float step past 0.5 would pass the near check and still fail here.
        EXPECT_GE(stored, c.lower);
        EXPECT_LE(stored, c.upper);
    }
}

// Reading a band past the end of the list gives 0 rather than failing. Writing band 6 of a
// five-band list fills band 5 with 0 first, so the new gain keeps its own index and the list grows
// to seven.
TEST(SoundBindings, ABandWriteExtendsAShortListAndNamesThePresetCustom)
{
    Settings five;
    five.gains = {1, 2, 3, 4, 5};
    EXPECT_EQ(sound::gain(five, 5), 0);
    EXPECT_EQ(sound::gain(five, 6), 0);
    const Settings written = sound::withGain(five, 6, 2);
    EXPECT_EQ(written.gains, (std::vector<float>{1, 2, 3, 4, 5, 0, 2}));
    EXPECT_EQ(written.eqPreset, "Custom");

    // The field and the preset name that goes with it are both passed as member pointers. A reverb
    // edit therefore renames the reverb preset and leaves the equaliser's at Flat; 60.2 with step
    // 1 is stored as 60.
    const Settings field = sound::withField(Settings{}, &Settings::sizeMs, &Settings::reverbPreset, 60.2f, 1);
    EXPECT_EQ(field.sizeMs, 60);
    EXPECT_EQ(field.reverbPreset, "Custom");
    EXPECT_EQ(field.eqPreset, "Flat");
}

// At 900 points seven faders get the same 64 as nine, so the width stops following each fader's
// share of the room there. The 600-point case lies between the two ends and is fractional, hence
// its tolerance.
TEST(SoundPanelSizes, FadersFollowTheContent)
{
    EXPECT_EQ(SoundPanel::faderWidth(300, 9), 38);
    EXPECT_EQ(SoundPanel::faderWidth(900, 9), 64);
    EXPECT_NEAR(SoundPanel::faderWidth(600, 9), 50.22, 0.01);
    EXPECT_EQ(SoundPanel::faderWidth(900, 7), 64);
    EXPECT_EQ(SoundPanel::faderHeight(250), 90);
    EXPECT_EQ(SoundPanel::faderHeight(500), 290);
}

TEST(PresetTileLook, FollowsSelectionAndSkin)
{
    SkinPalette skin = palette(StationSkin::rack);
    skin.radius = 12;
    const QColor accent = skin.cyan;
    for (bool glows : {true, false}) {
        SCOPED_TRACE(glows);
        skin.glow = glows;
        const PresetTile::Look lit = PresetTile::look(true, skin, accent);
        EXPECT_EQ(lit.fill, accent);
        EXPECT_EQ(lit.text, QColor::fromRgbF(0, 0, 0, 0.85));
        EXPECT_EQ(lit.border, QColor::fromRgbF(1, 1, 1, 0.3));
        EXPECT_EQ(lit.radius, 5);
        // A glow needs both a selected tile and a skin that glows; the unselected look below has
        // none under either setting.
        EXPECT_EQ(lit.glow.has_value(), glows);
        if (glows) {
            // QColor::rgb() leaves the alpha out, so the hue is compared exactly here and the
            // half-transparent alpha separately with a tolerance.
            EXPECT_EQ(lit.glow->rgb(), accent.rgb());
            EXPECT_NEAR(lit.glow->alphaF(), 0.5, 0.01);
        }
        const PresetTile::Look plain = PresetTile::look(false, skin, accent);
        EXPECT_EQ(plain.fill, skin.steel2);
        EXPECT_EQ(plain.text, skin.textPrimary);
        EXPECT_EQ(plain.border, skin.hairline);
        EXPECT_FALSE(plain.glow);
    }
    // The corner radius is the skin's own up to a limit of 5: a skin radius of 12 gave 5 above,
    // and 3 stays 3.
    skin.radius = 3;
    EXPECT_EQ(PresetTile::look(false, skin, accent).radius, 3);
}

// Two columns need 2 × 112 plus a gap of 6, which is 230, so 229 still gives one. Five need 5 ×
// 112 + 4 × 6 = 584. Zero width still yields one column, never none.
TEST(PresetGridColumns, AsManyOf112AsFit)
{
    EXPECT_EQ(PresetGrid::columns(0), 1);
    EXPECT_EQ(PresetGrid::columns(229), 1);
    EXPECT_EQ(PresetGrid::columns(230), 2);
    EXPECT_EQ(PresetGrid::columns(584), 5);
}

// Members are destroyed in reverse order, so the store goes before the engine whose effects chain
// it was built on, and the temporary station outlives both. The skin is reset on both sides of a
// test because the picture test changes it.
class SoundViewTest : public ::testing::Test {
protected:
    SoundViewTest()
    {
        test::resetSkin();
        registerStationDefaults(UserDefaults::standard());
        PlayoutEngine::Options options;
        // With no timer and an offline output in place of a sound device, the engine does not
        // advance by itself during a test.
        options.startTimer = false;
        options.makeOutput = [](audio::Graph& g, const QString&) {
            return std::unique_ptr<audio::Output>(std::make_unique<audio::OfflineOutput>(g));
        };
        engine = std::make_unique<PlayoutEngine>(std::move(options));
        store = std::make_unique<StationFXStore>(engine->stationFX());
    }
    ~SoundViewTest() override { test::resetSkin(); }

    // The caller owns the view, which refers to the fixture's store and so must be gone before the
    // fixture is. The exposure check is an EXPECT because gtest's fatal assertions cannot be used
    // in a function that returns a value.
    std::unique_ptr<SoundView> show(QSize size = {1200, 640})
    {
        auto view = std::make_unique<SoundView>(*store);
        view->resize(size);
        view->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(view.get()));
        QApplication::processEvents();
        return view;
    }

    // Gives null for an unknown name, and the callers use the result unchecked, so a name passed
    // here must match a tile exactly.
    static PresetTile* tile(SoundPanel* panel, const QString& name)
    {
        for (PresetTile* t : panel->findChild<PresetGrid*>("grid")->tiles())
            if (t->name() == name)
                return t;
        return nullptr;
    }
    // A named preset should give 1 and a Custom setting 0, since no tile stands for Custom.
    static int litTiles(SoundPanel* panel)
    {
        int lit = 0;
        for (PresetTile* t : panel->findChild<PresetGrid*>("grid")->tiles())
            lit += t->isSelected();
        return lit;
    }

    test::TempStation station;
    std::unique_ptr<PlayoutEngine> engine;
    std::unique_ptr<StationFXStore> store;
};

TEST_F(SoundViewTest, PanelsSplitTheWidthAndSizeTheirFaders)
{
    // The odd width shows where the spare point goes: 1201 splits into 600 and 601, with the
    // reverb panel starting at 600, so no gap or overlap is left.
    auto view = show({1201, 640});
    EXPECT_EQ(view->findChild<SoundPanel*>("eqPanel")->geometry(), QRect(0, 0, 600, 640));
    EXPECT_EQ(view->findChild<SoundPanel*>("reverbPanel")->geometry(), QRect(600, 0, 601, 640));
    for (SoundPanel* panel :
         {view->findChild<SoundPanel*>("eqPanel"), view->findChild<SoundPanel*>("reverbPanel")}) {
        const QSize content = panel->contentSize();
        const int n = int(panel->faders().size());
        EXPECT_EQ(panel->currentFaderWidth(), SoundPanel::faderWidth(content.width(), n));
        EXPECT_EQ(panel->currentFaderHeight(), SoundPanel::faderHeight(content.height()));
        EXPECT_EQ(panel->faders().front()->config().faderWidth, panel->currentFaderWidth());
        // The faders sit below the grid and inside the panel.
        EXPECT_GE(panel->findChild<QWidget*>("faderRow")->y(),
                  panel->findChild<PresetGrid*>("grid")->geometry().bottom());
        EXPECT_LE(panel->findChild<QWidget*>("faderRow")->geometry().bottom(), content.height());
    }
    QStringList eq;
    for (VFader* f : view->findChild<SoundPanel*>("eqPanel")->faders())
        eq << f->config().label;
    // The low cut, seven bands and the output make nine faders, and the reverb has seven: the two
    // counts used in the width test above.
    EXPECT_EQ(eq, QStringList({"LOW CUT", "60", "150", "400", "1K", "2.5K", "5K", "10K", "OUTPUT"}));
    EXPECT_EQ(view->findChild<SoundPanel*>("reverbPanel")->faders().size(), 7u);
}

TEST_F(SoundViewTest, ABandFaderStoresHalfDecibelsAndCustom)
{
    // The preset is applied before the view exists, so the lit tile also shows that a new view
    // picks up the store's current state.
    store->applyEQ(EQPreset::all()[1]);
    auto view = show();
    SoundPanel* eq = view->findChild<SoundPanel*>("eqPanel");
    ASSERT_EQ(litTiles(eq), 1);
    VFader* band = eq->fader("60");
    test::dragTo(*band, 3.26f);
    // The drag to 3.26 is 6.52 half steps and is stored as 3.5. The fader labelled 60 is gain 0,
    // because the low cut ahead of it in the row is not part of the gains list.
    EXPECT_EQ(store->settings().gains[0], 3.5f);
    EXPECT_EQ(store->settings().eqPreset, "Custom");
    EXPECT_EQ(eq->findChild<QLabel*>("presetLabel")->text(), "Preset: Custom");
    EXPECT_EQ(litTiles(eq), 0);
    EXPECT_EQ(band->readout(), "+3.5 dB");
}

TEST_F(SoundViewTest, TheEqKeyAndTilesSwitchTheEqualiserAsNamed)
{
    auto view = show();
    SoundPanel* eq = view->findChild<SoundPanel*>("eqPanel");
    ASSERT_FALSE(store->settings().eqOn);
    EXPECT_EQ(eq->findChild<DAWButton*>("key")->text(), "EQ OFF");
    EXPECT_FALSE(eq->findChild<QWidget*>("faderRow")->isEnabled());

    // Off: the faders take no input.
    const Settings before = store->settings();
    test::dragTo(*eq->fader("1K"), 6);
    test::doubleClick(*eq->fader("OUTPUT"));
    // Comparing the whole settings also catches a preset renamed to Custom or a changed output
    // level, not just a moved band.
    EXPECT_EQ(store->settings(), before);

    QTest::mouseClick(tile(eq, "Warm Radio"), Qt::LeftButton);
    EXPECT_TRUE(store->settings().eqOn);
    EXPECT_EQ(eq->findChild<DAWButton*>("key")->text(), "EQ ON");
    EXPECT_TRUE(eq->findChild<DAWButton*>("key")->isOn());
    EXPECT_TRUE(eq->findChild<QWidget*>("faderRow")->isEnabled());
    EXPECT_TRUE(tile(eq, "Warm Radio")->isSelected());

    // The key flips the switch alone.
    QTest::mouseClick(eq->findChild<DAWButton*>("key"), Qt::LeftButton);
    EXPECT_FALSE(store->settings().eqOn);
    EXPECT_EQ(store->settings().eqPreset, "Warm Radio");

    QTest::mouseClick(tile(eq, "Flat"), Qt::LeftButton);
    // Flat leaves the switch as it finds it, whereas Warm Radio turned it on from the same off
    // state. The next test covers the other side, where Flat is chosen with the equaliser on and
    // it stays on.
    EXPECT_FALSE(store->settings().eqOn);
    EXPECT_EQ(store->settings().eqPreset, "Flat");
    EXPECT_EQ(eq->findChild<QLabel*>("presetLabel")->text(), "Preset: Flat");
}

TEST_F(SoundViewTest, ResetFlatIsTheFlatTile)
{
    auto view = show();
    SoundPanel* eq = view->findChild<SoundPanel*>("eqPanel");
    QTest::mouseClick(tile(eq, "Loud FM"), Qt::LeftButton);
    QTest::mouseClick(tile(eq, "Flat"), Qt::LeftButton);
    const Settings byTile = store->settings();
    QTest::mouseClick(tile(eq, "Loud FM"), Qt::LeftButton);
    // Without a real difference at this point, a reset button that did nothing would pass the
    // comparison below.
    ASSERT_NE(store->settings(), byTile);
    QTest::mouseClick(eq->findChild<QPushButton*>("resetButton"), Qt::LeftButton);
    EXPECT_EQ(store->settings(), byTile);
    EXPECT_TRUE(store->settings().eqOn);
}

TEST_F(SoundViewTest, ReverbTilesSwitchTheReverbAndSizeResetsToCustom)
{
    auto view = show();
    SoundPanel* reverb = view->findChild<SoundPanel*>("reverbPanel");
    EXPECT_EQ(reverb->findChild<DAWButton*>("key")->text(), "REVERB OFF");
    QTest::mouseClick(tile(reverb, "Church"), Qt::LeftButton);
    EXPECT_TRUE(store->settings().reverbOn);
    EXPECT_EQ(reverb->findChild<DAWButton*>("key")->text(), "REVERB ON");
    QTest::mouseClick(tile(reverb, "Off"), Qt::LeftButton);
    EXPECT_FALSE(store->settings().reverbOn);
    EXPECT_TRUE(tile(reverb, "Off")->isSelected());
    // Off is itself a preset tile, so switching the reverb off this way leaves one tile lit, not
    // none.
    EXPECT_EQ(litTiles(reverb), 1);

    // A reset on a value that is already the reset value still names the preset Custom.
    QTest::mouseClick(reverb->findChild<DAWButton*>("key"), Qt::LeftButton);
    ASSERT_TRUE(store->settings().reverbOn);
    // Writing the settings directly changes the size but keeps the preset name, so the reverb is
    // on, named Off and already at 60. The double click then changes no value, and the name alone
    // shows that the reset was stored.
    Settings at60 = store->settings();
    at60.sizeMs = 60;
    store->setSettings(at60);
    ASSERT_EQ(store->settings().reverbPreset, "Off");
    test::doubleClick(*reverb->fader("SIZE"));
    EXPECT_EQ(store->settings().sizeMs, 60);
    EXPECT_EQ(store->settings().reverbPreset, "Custom");
    EXPECT_EQ(litTiles(reverb), 0);
    EXPECT_EQ(store->settings().eqPreset, "Flat");
}

TEST_F(SoundViewTest, ATileReachesTheChainAndTheSettingsFile)
{
    auto view = show();
    QTest::mouseClick(tile(view->findChild<SoundPanel*>("eqPanel"), "Loud FM"), Qt::LeftButton);
    QTest::mouseClick(tile(view->findChild<SoundPanel*>("reverbPanel"), "Church"), Qt::LeftButton);
    // The file follows the store within its save delay.
    std::optional<Settings> read;
    // The wait keeps the event loop running so the delayed save can happen. Requiring equality
    // with the store keeps it polling while the file is absent, unreadable or holds an earlier
    // state, such as the first click without the second.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            const auto saved = JSONStore::load(QStringLiteral("stationFX"));
            read = saved ? Settings::fromJson(saved->toObject()) : std::nullopt;
            return read && *read == store->settings();
        },
        5000));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->eqPreset, "Loud FM");
    EXPECT_EQ(read->reverbPreset, "Church");
    const auto& loud = EQPreset::all()[3];
    const StationFXChain::Parameters& p = engine->stationFX().parameters();
    // The chain holds bypass flags, the inverse of the on switches in the settings. The gains are
    // then compared band by band with the preset at index 3, which has to be Loud FM, the tile
    // clicked above.
    EXPECT_FALSE(p.eqBypassed);
    EXPECT_FALSE(p.reverbBypassed);
    for (int i = 0; i < Settings::kBandCount; ++i)
        EXPECT_EQ(p.bandGainsDB[size_t(i)], loud.gains[size_t(i)]) << i;
}

TEST(SoundTab, ShowsTheStationSoundScreenOnTheStationsStore)
{
    test::ScreenStation station;
    // The screen is made without a parent, so the unique_ptr is its sole owner. The station is
    // declared first and therefore outlives it.
    std::unique_ptr<QWidget> screen(TabScreens::make(AppTab::sound, station.stores(), nullptr));
    auto* view = qobject_cast<SoundView*>(screen.get());
    ASSERT_TRUE(view);
    screen->resize(1360, 700);
    screen->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(screen.get()));
    QTest::mouseClick(view->findChild<SoundPanel*>("eqPanel")->findChild<QPushButton*>("resetButton"),
                      Qt::LeftButton);
    QTest::mouseClick(view->findChild<SoundPanel*>("eqPanel")->findChild<PresetGrid*>("grid")->tiles()[2],
                      Qt::LeftButton);
    // The screen was built from the stores but the result is read through the station's state, so
    // this fails if the two lead to different effects stores.
    EXPECT_EQ(station.state().stationFX().settings().eqPreset, "Bright & Clear");
    EXPECT_TRUE(station.state().stationFX().settings().eqOn);
}

TEST_F(SoundViewTest, Screenshots)
{
    if (!test::screenshotsWanted())
        GTEST_SKIP() << "pictures for make screenshots only";
    std::optional<StationSkin> glowing, flat;
    // Picks the first glowing skin besides the rack and the first one without a glow. If either
    // kind is missing, the assertion in the loop below stops the test.
    for (StationSkin skin : allStationSkins()) {
        const SkinPalette p = palette(skin);
        if (p.glow && !glowing && skin != StationSkin::rack)
            glowing = skin;
        if (!p.glow && !flat)
            flat = skin;
    }
    store->applyEQ(EQPreset::all()[1]);
    store->applyReverb(ReverbPreset::all()[3]);
    for (std::optional<StationSkin> skin : {std::optional(StationSkin::rack), glowing, flat}) {
        ASSERT_TRUE(skin);
        // The skin is set before the view is built, and each view is destroyed at the end of its
        // pass, so none lives through a change of skin.
        Rack::setSkin(*skin);
        auto view = show({1360, 760});
        test::expectScreenshot(*view, QStringLiteral("sound-") + rawValue(*skin));
    }
    // The flat skin from the last pass is still set, so the small picture is taken in it.
    auto small = show({900, 520});
    test::expectScreenshot(*small, QStringLiteral("sound-small"));
}

} // namespace
} // namespace quorvane
