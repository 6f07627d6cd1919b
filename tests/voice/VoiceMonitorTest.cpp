/*
 * Runs the voice monitor against a fake microphone and fake outputs, without sound hardware.
 * Starting only queues an attempt; settle() runs the event loop, and only then are devices opened.
 * The tests act between these two moments, push blocks in through the input's pull() and render
 * the output on demand. The counters in the fakes show whether anything stays open after a stop, a
 * failure or a restart.
 */
#include "core/Clock.h"
#include "core/StationDefaults.h"
#include "core/UserDefaults.h"
#include "voice/FastMicInput.h"
#include "voice/VoiceChain.h"
#include "voice/VoiceFXStore.h"
#include "voice/VoiceMonitor.h"

#include "support/TempStation.h"
#include "TestMic.h"
#include "TestOutput.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <cmath>

using namespace quorvane;

namespace {

class VoiceMonitorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The factory and the output opener below keep pointers into this fixture, so the fakes
        // have to outlive the input and the monitor.
        input = std::make_shared<FastMicInput>(mic.factory());
        monitor = std::make_unique<VoiceMonitor>(
            fx, input, [this](audio::Graph& g, const std::string& sink, std::string* error) {
                return outputs.open(g, sink, error);
            });
    }
    void settle()
    {
        // One event can queue the next, so several rounds are run; the fixed number keeps a
        // monitor that never comes to rest from hanging the test.
        for (int i = 0; i < 20; ++i)
            QCoreApplication::processEvents();
    }
    void startMonitor()
    {
        monitor->start();
        settle();
        // A fatal check in a helper ends only the helper; the calling test goes on.
        ASSERT_TRUE(monitor->graph()) << monitor->status().toStdString();
    }

    // Members are destroyed from the bottom up: the monitor goes first, while the fakes its
    // devices report to still exist.
    test::TempStation station;
    SimulatedClock clock{1'000'000};
    VoiceFXStore fx;
    test::TestMic mic;
    test::TestOutputs outputs;
    std::shared_ptr<FastMicInput> input;
    std::unique_ptr<VoiceMonitor> monitor;
};

} // namespace

TEST_F(VoiceMonitorTest, PlaysTheVoiceOnItsOwnOutputUntilStopped)
{
    monitor->start();
    EXPECT_TRUE(monitor->isOn());
    EXPECT_EQ(monitor->status(), "Starting monitor…");
    EXPECT_EQ(mic.opened, 0) << "nothing records before the attempt runs";
    monitor->start(); // while starting: nothing more
    settle();
    EXPECT_EQ(mic.opened, 1);
    EXPECT_EQ(outputs.sinks.size(), 1u);
    EXPECT_EQ(monitor->status(), "Monitoring — you hear your voice with the voice sound. Use headphones.");

    std::vector<float> voice(256, 0.5f);
    double energy = 0;
    // Input and output take turns, one block of 256 frames each, so neither side runs far ahead of
    // the other.
    for (int i = 0; i < 40; ++i) {
        input->pull(voice.data(), 256);
        for (float s : outputs.last->render(256))
            energy += double(s) * s;
    }
    EXPECT_GT(energy, 1.0) << "the voice reaches the monitor's output";
    // The level is brought up to date by a meter step, which the test takes itself instead of
    // waiting.
    monitor->meterStep();
    EXPECT_GT(monitor->level(), 0.8f);

    monitor->stop(QString());
    // No settle() here: a stop takes effect at once, devices included.
    EXPECT_FALSE(monitor->isOn());
    EXPECT_EQ(monitor->level(), 0.0f);
    EXPECT_EQ(monitor->status(), "");
    EXPECT_EQ(mic.open, 0);
    EXPECT_EQ(outputs.running, 0);
}

TEST_F(VoiceMonitorTest, AStopWhileStartingDropsTheLateAttempt)
{
    monitor->start();
    // The attempt is still queued when the stop comes; once it runs, it has to notice that it is
    // no longer wanted.
    monitor->stop(QString());
    settle();
    EXPECT_FALSE(monitor->isOn());
    EXPECT_EQ(monitor->status(), "");
    EXPECT_EQ(mic.open, 0);
    EXPECT_EQ(outputs.running, 0);
    EXPECT_EQ(monitor->graph(), nullptr);

    // A newer start counts; the one it replaced does not open a second graph.
    monitor->start();
    monitor->stop(QString());
    monitor->start();
    settle();
    EXPECT_TRUE(monitor->graph());
    EXPECT_EQ(mic.open, 1);
    EXPECT_EQ(outputs.running, 1);
}

TEST_F(VoiceMonitorTest, AFailedStartSaysWhyAndLeavesNothingOpen)
{
    const struct {
        bool micOpens;
        bool outputRefuses;
        const char* status;
    } cases[] = {
        {false, false,
         "Monitor couldn't start: No microphone found — check the input device in the sound settings."},
        {true, true, "Monitor couldn't start: The audio system refused that output device ()."},
    };
    // One monitor runs through both cases, so a failed start also has to leave it ready for the
    // next. In the second case the microphone can open, and nothing of it may remain.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        mic.opens = c.micOpens;
        outputs.refuse = c.outputRefuses;
        monitor->start();
        settle();
        EXPECT_FALSE(monitor->isOn());
        EXPECT_EQ(monitor->status(), c.status);
        EXPECT_EQ(mic.open, 0);
        EXPECT_EQ(outputs.running, 0);
    }
}

TEST_F(VoiceMonitorTest, AnOutputChangeRestartsItOnlyWhileOn)
{
    settings::monitorOutputUID.write("gone-device");
    monitor->setOutputID(7); // no such device: nothing to save, and nothing restarts
    EXPECT_EQ(settings::monitorOutputUID.read(), "");
    EXPECT_TRUE(outputs.sinks.empty());

    startMonitor();
    monitor->setOutputID(std::nullopt);
    settle();
    EXPECT_TRUE(monitor->graph());
    // Two outputs were opened over time, but only one runs: the restart closed the old one.
    EXPECT_EQ(outputs.sinks.size(), 2u);
    EXPECT_EQ(outputs.running, 1);
    EXPECT_EQ(mic.open, 1);
}

TEST_F(VoiceMonitorTest, AnOutputFailureSoonAfterTheStartPlaysOnALaterOneTurnsItOff)
{
    startMonitor();
    // Kept across the restart, which works only because the monitor starts the same output again
    // instead of opening a new one.
    auto* output = outputs.last;
    clock.advance(1);
    output->fail();
    settle();
    EXPECT_TRUE(monitor->isOn());
    EXPECT_TRUE(output->isRunning());
    // One start when it was opened, one after the failure.
    EXPECT_EQ(output->starts, 2);

    // Now 3 s after the first start and 2 s after the restart, so the failure counts as a late
    // one.
    clock.advance(2);
    output->fail();
    settle();
    EXPECT_FALSE(monitor->isOn());
    EXPECT_EQ(monitor->status(), "Audio device changed — monitor turned off.");
    EXPECT_EQ(mic.open, 0);
}

TEST_F(VoiceMonitorTest, TheVoiceSoundAppliesWithoutTheLiveMicrophonesSwitch)
{
    startMonitor();
    VoiceFXSettings s = fx.settings();
    s.enabled = true;
    s.chorusOn = true;
    s.chorusMix = 1.7f;
    s.noiseReduction = 0.5f;
    fx.setSettings(s);
    settle();
    EXPECT_FLOAT_EQ(input->dsp().gateAmount(), 0.5f);
    EXPECT_TRUE(input->dsp().chorusOn());
    // The mix of 1.7 is cut to 1 on its way to the input.
    EXPECT_EQ(input->dsp().chorusMix(), 1.0f);

    // Chorus and noise reduction keep their values in the settings; the main switch alone has to
    // silence both.
    s.enabled = false;
    fx.setSettings(s);
    settle();
    EXPECT_EQ(input->dsp().gateAmount(), 0.0f);
    EXPECT_FALSE(input->dsp().chorusOn());
}
