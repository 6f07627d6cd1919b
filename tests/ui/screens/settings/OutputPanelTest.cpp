// The station output panel on the sound-server fixture's sinks "station" and "phones".
#include "ScreenStation.h"
#include "audio/device/AudioDevices.h"
#include "audio/device/PrivateOutputs.h"
#include "audio/device/SoundServer.h"
#include "playout/PlayoutEngine.h"
#include "ui/screens/settings/OutputPanel.h"
#include "voice/HeadphoneOut.h"
#include "support/SoundServerControl.h"
#include "Screenshots.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace quorvane {
namespace {

using test::pactl;

// Sinks and the default sink belong to the sound server, not to the station, so what a test
// changes there would reach the next test. TearDown therefore puts it back, also after a failed
// assertion.
class OutputPanelTest : public testing::Test {
protected:
    void TearDown() override
    {
        if (!extraModule.isEmpty())
            pactl({"unload-module", extraModule});
        pactl({"set-default-sink", "station"});
    }

    // The panel and the engine know a device by its uid, while the tests know it by its
    // description, such as "Phones" for the sink "phones". Gives an empty string when no output
    // has that description.
    QString uidOf(const char* description)
    {
        for (const auto& d : audio::AudioDevices::outputDevices())
            if (d.name == description)
                return QString::fromStdString(d.uid);
        return {};
    }

    test::ScreenStation station;
    // The index that pactl prints for a loaded module, which unload-module takes; empty while the
    // test has loaded none.
    QString extraModule;
};

TEST_F(OutputPanelTest, SelectsTheEnginesDeviceElseTheDefaultAndChoosingTheSameOneRestartsNothing)
{
    PlayoutEngine& engine = station.state().engine();
    // Comes before the panel is built, because the selection is checked right after construction.
    pactl({"set-default-sink", "phones"});
    OutputPanel panel(engine, engine, station.state().headphones());
    panel.show();
    auto* picker = panel.findChild<QComboBox*>("outputPicker");
    ASSERT_GE(picker->count(), 2);
    EXPECT_EQ(panel.selected(), uidOf("Phones")) << "no device of the engine's: the default sink";
    EXPECT_EQ(picker->currentText(), "Phones");

    // Attached after the panel is up, so the count covers only what the choices below cause.
    QSignalSpy switched(&engine, &PlayoutEngine::outputDeviceChanged);
    panel.choose(uidOf("Phones"));
    EXPECT_EQ(switched.count(), 0) << "the device in use: no restart";
    panel.choose(uidOf("Station"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return engine.outputDevice() == uidOf("Station"); }, 5000));
    EXPECT_EQ(picker->currentText(), "Station");

    // A device the engine takes by itself moves the picker without another call.
    const int calls = switched.count();
    engine.setOutputDevice(uidOf("Phones"), true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return picker->currentText() == "Phones"; }, 5000));
    // Exactly one signal more: if the picker passed its own move on to the engine as a new choice,
    // another switch could be counted.
    EXPECT_EQ(switched.count(), calls + 1);

    // Re-detect lists a sink loaded meanwhile.
    extraModule = pactl(
        {"load-module", "module-null-sink", "sink_name=later", "sink_properties=device.description=Later"});
    // The new sink is on the server already, but the list keeps its old content until the key is
    // pressed.
    EXPECT_EQ(picker->findText("Later"), -1);
    QTest::mouseClick(panel.findChild<QPushButton*>("redetect"), Qt::LeftButton);
    EXPECT_NE(picker->findText("Later"), -1);
    EXPECT_FALSE(panel.findChild<QLabel*>("monitorLine")->text().isEmpty());
}

TEST_F(OutputPanelTest, WithNoSoundServerThePanelSaysTheStationPlaysNowhereWhileItHolds)
{
    const QByteArray server = qgetenv("PULSE_SERVER");
    // No socket exists at this path, so connecting fails. The variable is set before the sound
    // server object below is made, and the guard puts the old value back on every way out, a
    // failed assertion included.
    qputenv("PULSE_SERVER", "unix:/nonexistent/quorvane-no-server");
    const auto restore = qScopeGuard([&server] { qputenv("PULSE_SERVER", server); });
    // This test uses its own server, engine and headphones in place of the fixture's. They are
    // declared in order of dependence: the engine holds a pointer to sound, and phones and the
    // panel refer to the engine, so destruction runs from the panel back to sound.
    audio::SoundServer sound;
    PlayoutEngine::Options options;
    options.soundServer = &sound;
    options.startTimer = false;
    PlayoutEngine engine(std::move(options));
    HeadphoneOut phones(engine, audio::privatePulseOutputs(sound, audio::StreamIdentity::headphones()));
    OutputPanel panel(engine, engine, phones);
    panel.resize(420, 360);
    panel.show();
    auto* line = panel.findChild<QLabel*>("silentLine");
    EXPECT_TRUE(line->isHidden()) << "nothing has played yet";

    ASSERT_TRUE(engine.ensureRunning()) << "the station runs on without a device";
    // Checked with no wait, so the line has to appear within the ensureRunning call.
    EXPECT_FALSE(line->isHidden());
    EXPECT_EQ(line->text(),
              "No sound server is running, so the station plays nowhere: nothing of it is heard on "
              "this computer, though its meters move and its streams and recorders still get its "
              "sound. Start the sound server, then press Re-detect and pick the output.");
    test::saveScreenshot(panel, "output-panel-no-sound-server");
}

} // namespace
} // namespace quorvane
