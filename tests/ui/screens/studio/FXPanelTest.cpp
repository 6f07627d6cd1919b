/*
 * Tests the voice effects panel as a two-way link to its store: settings put into the store have
 * to show in the faders, switches and room choice, and clicks and drags on those have to come back
 * as changed settings. The panel is built on the store, so the store is created first and outlives
 * it. Size rules for the faders are checked as static functions, and then against a laid-out
 * panel.
 */
#include "FaderDrag.h"
#include "Screenshots.h"

#include "core/UserDefaults.h"
#include "support/TempStation.h"
#include "ui/screens/studio/FXPanel.h"
#include "ui/toolkit/Rack.h"
#include "voice/VoiceFXStore.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace quorvane {
namespace {

using Settings = VoiceFXSettings;

TEST(FXPanelSizes, FadersFollowTheContent)
{
    // The width doesn't grow in proportion: from 1000 to 2000 points of content it goes from 52.29
    // only to 66. The first result is not a whole number, hence the tolerance.
    EXPECT_NEAR(FXPanel::faderWidth(1000), 52.29, 0.01);
    EXPECT_EQ(FXPanel::faderWidth(400), 38);
    EXPECT_EQ(FXPanel::faderWidth(2000), 66);
    EXPECT_EQ(FXPanel::faderHeight(200), 100);
    EXPECT_EQ(FXPanel::faderHeight(400), 250);
}

class FXPanelTest : public ::testing::Test {
protected:
    FXPanelTest()
    {
        test::resetSkin();
        store = std::make_unique<VoiceFXStore>();
        panel = std::make_unique<FXPanel>(*store);
        panel->resize(1360, 504);
        panel->show();
        // Fader sizes follow from the laid-out panel, so the window must be on screen and its
        // queued events handled before a test reads anything.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(panel.get()));
        QApplication::processEvents();
    }
    ~FXPanelTest() override
    {
        panel.reset();
        test::resetSkin();
    }

    /// Whether a click reaches the control: it is shown and enabled up its whole chain.
    bool responds(QWidget* w) const
    {
        // Asking relative to the panel takes in the containers between, so a fader inside a hidden
        // or disabled group counts as silent. A null pointer does too.
        return w && w->isVisibleTo(panel.get()) && w->isEnabledTo(panel.get());
    }
    void set(const Settings& s) { store->setSettings(s); }

    test::TempStation station;
    std::unique_ptr<VoiceFXStore> store;
    std::unique_ptr<FXPanel> panel;
};

TEST_F(FXPanelTest, EverySwitchAndFaderEnablesAsItsSwitchesSay)
{
    const QStringList space = {"CHORUS", "DELAY TIME", "FEEDBACK", "DELAY MIX", "REVERB"};
    // Each row starts from default settings and changes only what its name says. silentFaders
    // lists the faders that must not respond; those not listed must, so "delay on" frees the three
    // delay faders and leaves CHORUS and REVERB silent.
    const struct {
        const char* name;
        std::function<void(Settings&)> change;
        QStringList silentFaders;
        bool groupResponds;
        bool roomShown;
    } cases[] = {
        {"defaults",
         [](Settings&) {},
         {"CHORUS", "DELAY TIME", "FEEDBACK", "DELAY MIX", "REVERB"},
         true,
         false},
        {"chorus on",
         [](Settings& s) { s.chorusOn = true; },
         {"DELAY TIME", "FEEDBACK", "DELAY MIX", "REVERB"},
         true,
         false},
        {"delay on", [](Settings& s) { s.delayOn = true; }, {"CHORUS", "REVERB"}, true, false},
        {"reverb on",
         [](Settings& s) { s.reverbOn = true; },
         {"CHORUS", "DELAY TIME", "FEEDBACK", "DELAY MIX"},
         true,
         true},
        {"all on", [](Settings& s) { s.chorusOn = s.delayOn = s.reverbOn = true; }, {}, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Settings s;
        c.change(s);
        set(s);
        EXPECT_EQ(responds(panel->findChild<QComboBox*>("roomChoice")), c.roomShown);
        EXPECT_EQ(responds(panel->toggle("Chorus")), c.groupResponds);
        for (VFader* f : panel->faders())
            EXPECT_EQ(responds(f), !c.silentFaders.contains(f->config().label))
                << f->config().label.toStdString();
    }

    // Master off: only the master switch and the four presets respond; values stay.
    Settings off;
    off.enabled = false;
    // With the three effects on, controls that are disabled below can only be so because of the
    // master switch.
    off.chorusOn = off.delayOn = off.reverbOn = true;
    set(off);
    EXPECT_TRUE(responds(panel->toggle("Voice FX on")));
    for (auto preset : Settings::kPresets)
        EXPECT_TRUE(responds(panel->presetButton(preset)));
    for (const char* name : {"Chorus", "Delay", "Reverb", "Normalize \u22121 dB"})
        EXPECT_FALSE(responds(panel->toggle(QString::fromUtf8(name)))) << name;
    EXPECT_FALSE(responds(panel->findChild<QComboBox*>("roomChoice")));
    for (VFader* f : panel->faders())
        EXPECT_FALSE(responds(f)) << f->config().label.toStdString();
    test::dragTo(*panel->fader("BASS"), 10);
    QTest::mouseClick(panel->toggle("Chorus"), Qt::LeftButton);
    EXPECT_EQ(store->settings(), off);

    // A preset works while the master is off but doesn't turn it on; its bass value is already in
    // the store when the master comes back.
    QTest::mouseClick(panel->presetButton(Settings::Preset::natural), Qt::LeftButton);
    EXPECT_FALSE(store->settings().enabled);
    EXPECT_EQ(store->settings().bassDB, 1);
    QTest::mouseClick(panel->toggle("Voice FX on"), Qt::LeftButton);
    EXPECT_TRUE(store->settings().enabled);
    EXPECT_TRUE(responds(panel->fader("BASS")));
}

TEST_F(FXPanelTest, ReverbOffHidesTheRoomAndKeepsItsValues)
{
    Settings s;
    s.reverbOn = true;
    s.reverbMix = 0.4f;
    set(s);
    // setCurrentIndex() is no user choice, so Qt emits no activated(); the panel still takes the
    // room over, index 5 being the cathedral.
    panel->findChild<QComboBox*>("roomChoice")->setCurrentIndex(5);
    EXPECT_EQ(store->settings().reverbRoom, Settings::ReverbRoom::cathedral);
    EXPECT_EQ(panel->findChild<QComboBox*>("roomChoice")->itemText(1), "Room");
    QTest::mouseClick(panel->toggle("Reverb"), Qt::LeftButton);
    EXPECT_FALSE(store->settings().reverbOn);
    EXPECT_TRUE(panel->findChild<QComboBox*>("roomChoice")->isHidden());
    EXPECT_FALSE(responds(panel->fader("REVERB")));
    EXPECT_EQ(store->settings().reverbMix, 0.4f);
    EXPECT_EQ(store->settings().reverbRoom, Settings::ReverbRoom::cathedral);
}

TEST_F(FXPanelTest, APresetChangesItsNineFieldsAndAResetGoesBackToWarmRadio)
{
    Settings s;
    s.enabled = true;
    s.normalize = false;
    s.chorusOn = true;
    s.chorusMix = 0.9f;
    s.delayMs = 500;
    s.reverbRoom = Settings::ReverbRoom::largeHall;
    set(s);
    QTest::mouseClick(panel->presetButton(Settings::Preset::natural), Qt::LeftButton);
    // Comparing with withPreset() on s, not on defaults, means the fields a preset doesn't set
    // must keep the values given above.
    EXPECT_EQ(store->settings(), s.withPreset(Settings::Preset::natural));
    EXPECT_EQ(store->settings().bassDB, 1);
    // The reset goes to the fader's own 6, not back to the 1 that the preset just set.
    test::doubleClick(*panel->fader("BASS"));
    EXPECT_EQ(store->settings().bassDB, 6);
    EXPECT_EQ(panel->fader("BASS")->readout(), "+6.0 dB");
    EXPECT_EQ(panel->fader("NOISE REMOVAL")->readout(), "50%");
}

TEST_F(FXPanelTest, EveryPresetValueLiesInsideItsFader)
{
    for (auto preset : Settings::kPresets) {
        set(Settings{}.withPreset(preset));
        for (VFader* f : panel->faders()) {
            SCOPED_TRACE(f->config().label.toStdString());
            EXPECT_GE(f->value(), f->config().range.lower);
            EXPECT_LE(f->value(), f->config().range.upper);
        }
    }
}

TEST_F(FXPanelTest, EachDragStepIsOneSavedAssignment)
{
    QSignalSpy spy(store.get(), &VoiceFXStore::settingsChanged);
    VFader* presence = panel->fader("PRESENCE");
    test::dragTo(*presence, 7.5f);
    EXPECT_EQ(spy.count(), 1);
    test::dragTo(*presence, 8.25f);
    EXPECT_EQ(spy.count(), 2);
    EXPECT_NEAR(store->settings().presenceDB, 8.25f, 1e-3);
    // The panel uses the store and so goes first. A new store, built after the shared defaults are
    // reset, must still find 8.25, which shows that the drag was saved.
    panel.reset();
    store.reset();
    UserDefaults::resetStandard();
    VoiceFXStore again;
    EXPECT_NEAR(again.settings().presenceDB, 8.25f, 1e-3);
}

TEST_F(FXPanelTest, FadersFollowTheRoomAndScreenshot)
{
    const QSize content = panel->contentSize();
    EXPECT_EQ(panel->currentFaderWidth(), FXPanel::faderWidth(content.width()));
    EXPECT_EQ(panel->currentFaderHeight(), FXPanel::faderHeight(content.height()));
    EXPECT_LE(panel->findChild<QWidget*>(QStringLiteral("bankRow"))->geometry().bottom(), content.height());
    Settings s;
    s.reverbOn = true;
    s.delayOn = true;
    set(s);
    test::saveScreenshot(*panel, QStringLiteral("voice-fx-panel"));
    panel->resize(900, 420);
    // The resize has to be handled first, or the second picture could show the old layout.
    QApplication::processEvents();
    test::saveScreenshot(*panel, QStringLiteral("voice-fx-panel-narrow"));
}

} // namespace
} // namespace quorvane
