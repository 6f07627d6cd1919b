/*
 * Checks how the headphone output follows the station output, with an offline engine, a fixed list
 * of sinks and test outputs in place of real devices. From the chosen station device the
 * headphones work out a mode: a split opens a second output, with a graph of its own, on the real
 * member, while the other modes leave none running. The tests read the outcome from the
 * headphones, the engine and the list of sinks opened so far. After a device is chosen on the
 * engine, or an output fails, settle() must run the event loop before the results are read.
 */
#include "audio/graph/Graph.h"
#include "core/Clock.h"
#include "core/StationDefaults.h"
#include "core/UserDefaults.h"
#include "playout/PlayoutEngine.h"
#include "voice/FastMicInput.h"
#include "voice/HeadphoneOut.h"
#include "voice/LiveMic.h"
#include "voice/MicRingNode.h"
#include "voice/VoiceFXStore.h"

#include "support/TempStation.h"
#include "TestMic.h"
#include "TestOutput.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

using namespace quorvane;

namespace {

// 1 speakers, 2 headphones, 3 a null sink, 4 a device named like the virtual driver in lower
// case, 5 a combine of the null sink and the headphones, 6 the same with the air second,
// 7 a combine whose only real member has no channels, 8 that member.
std::vector<audio::SinkInfo> sinks()
{
    // The inner braces list a combine's members by id, and the last string is the name the tests
    // choose a device by. "split" holds 3 and 2: 3 is the null sink, so the engine plays to "air",
    // and 2 is left for the headphones.
    return {
        {1, "Speakers", 2, false, {}, "speakers"},
        {2, "Headphones", 2, false, {}, "headphones"},
        {3, "Air", 2, true, {}, "air"},
        {4, "blackhole 16ch", 16, false, {}, "bh16"},
        {5, "Split", 2, false, {3, 2}, "split"},
        {6, "Split, air second", 2, false, {2, 3}, "split2"},
        {7, "Mute split", 2, false, {3, 8}, "mute"},
        {8, "Dead", 0, false, {}, "dead"},
    };
}

class HeadphoneOutTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        registerStationDefaults(UserDefaults::standard());
        auto options = PlayoutEngine::Options::offline();
        engine = std::make_unique<PlayoutEngine>(std::move(options));
        // The default sink is given as id 1, the speakers, so every test begins on a plain output
        // with nothing opened for the headphones.
        headphones = std::make_unique<HeadphoneOut>(
            *engine,
            [this](audio::Graph& g, const std::string& sink, std::string* error) {
                return outputs.open(g, sink, error);
            },
            HeadphoneOut::Devices{sinks, [] { return std::optional<uint32_t>(1); }});
        settle();
    }
    void settle()
    {
        // Handling one event may post another, so several passes let a chain of them finish
        // without waiting on real time.
        for (int i = 0; i < 20; ++i)
            QCoreApplication::processEvents();
    }

    // Destruction runs from the bottom up: the headphones go first, while the outputs their opener
    // uses and the engine they were given still exist.
    test::TempStation station;
    SimulatedClock clock{1'000'000};
    std::unique_ptr<PlayoutEngine> engine;
    test::TestOutputs outputs;
    std::unique_ptr<HeadphoneOut> headphones;
};

} // namespace

TEST_F(HeadphoneOutTest, TheSetUpIsRecognisedFromTheStationOutput)
{
    using Mode = HeadphoneOut::Mode;
    EXPECT_EQ(headphones->mode(), (Mode{Mode::direct, {}})) << "the default output at launch";
    EXPECT_FALSE(engine->isRunning()) << "a plain output is not started at launch";

    const struct {
        const char* station;
        Mode mode;
        const char* air; // where the engine plays
    } cases[] = {
        {"split", {Mode::split, "Headphones"}, "air"}, {"split2", {Mode::split, "Headphones"}, "air"},
        {"air", {Mode::airOnly, {}}, "air"},           {"bh16", {Mode::airOnly, {}}, "bh16"},
        {"speakers", {Mode::direct, {}}, "speakers"},  {"mute", {Mode::direct, {}}, "mute"},
    };
    // The cases share one engine, so each starts from the set-up the one before it left. Going
    // from "split" to "split2" must still count one running output, and going on to "air" must
    // count none, which shows that the headphones' output was closed.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.station);
        engine->setOutputDevice(c.station, true);
        settle();
        headphones->setMonitor(false);
        EXPECT_EQ(headphones->mode(), c.mode);
        EXPECT_EQ(engine->airDevice(), c.air);
        const bool split = c.mode.kind == Mode::split;
        EXPECT_EQ(headphones->graph() != nullptr, split);
        EXPECT_EQ(outputs.running, split ? 1 : 0);
        if (split) {
            EXPECT_EQ(outputs.sinks.back(), "headphones");
            EXPECT_EQ(headphones->status(), "Monitor: Headphones");
        }
        // The monitor switch keeps the voice off the station output only where the
        // presenter hears that output itself.
        EXPECT_EQ(engine->micMonitor(), c.mode.kind != Mode::direct);
        // Back on, so that setMonitor(false) in the next case is a real change.
        headphones->setMonitor(true);
    }
    // The same split again with the headphones running restarts nothing.
    engine->setOutputDevice("split", true);
    settle();
    const size_t opened = outputs.sinks.size();
    // Both combines hold the same two sinks in a different order, so the air and the headphones
    // come out the same and no further sink is opened.
    headphones->configure("split2");
    EXPECT_EQ(outputs.sinks.size(), opened);
}

TEST_F(HeadphoneOutTest, TheLevelIsStoredAndSixtyDecibelsDownIsSilence)
{
    engine->setOutputDevice("split", true);
    settle();
    ASSERT_TRUE(headphones->graph());
    headphones->setVolumeDB(-60);
    // As a plain gain, -60 dB would be 0.001, but here it must be exactly 0. -6 dB does follow the
    // formula: 10^(-6/20) is about 0.501.
    EXPECT_EQ(headphones->graph()->mainMixer()->volume(), 0.0f);
    headphones->setVolumeDB(-6);
    EXPECT_NEAR(headphones->graph()->mainMixer()->volume(), 0.501f, 0.001f);
    EXPECT_EQ(settings::headphonesVolumeDB.read(), -6.0);

    // A refused device says so and leaves the headphones idle, still in split mode.
    outputs.refuse = true;
    // The detour by the speakers closes the running output. Choosing the same split again directly
    // would restart nothing, so the refusal would not be met.
    engine->setOutputDevice("speakers", true);
    settle();
    engine->setOutputDevice("split", true);
    settle();
    EXPECT_EQ(headphones->mode().kind, HeadphoneOut::Mode::split);
    EXPECT_EQ(headphones->graph(), nullptr);
    EXPECT_EQ(headphones->status(),
              "Headphone output couldn't start: The audio system refused that output device (headphones).");
}

TEST_F(HeadphoneOutTest, AnOutputFailureSoonAfterTheStartPlaysOnALaterOneLooksAgain)
{
    engine->setOutputDevice("split", true);
    settle();
    audio::Graph* graph = headphones->graph();
    ASSERT_TRUE(graph);
    // Kept to tell a restart from a new output: one second after the start, this same object must
    // be started a second time, on the same graph.
    auto* output = outputs.last;
    clock.advance(1);
    output->fail();
    settle();
    EXPECT_EQ(headphones->graph(), graph);
    EXPECT_TRUE(output->isRunning());
    EXPECT_EQ(output->starts, 2);

    // Ten seconds have now passed since the first start and nine since the restart. This failure
    // opens a sink anew, which makes two in the list because the earlier restart added none.
    clock.advance(9);
    outputs.last->fail();
    settle();
    EXPECT_EQ(outputs.sinks.size(), 2u) << "the set-up was recognised afresh";
    EXPECT_EQ(outputs.running, 1);
    EXPECT_EQ(headphones->mode().kind, HeadphoneOut::Mode::split);
}

TEST_F(HeadphoneOutTest, TheVoiceJoinsTheHeadphonesWhenTheyStartLate)
{
    VoiceFXStore fx;
    test::TestMic mic;
    auto fast = std::make_shared<FastMicInput>(mic.factory());
    LiveMic live(*engine, fx, fast);
    // Connected while the headphones have no graph, so the voice has to be added later, when the
    // split brings one and the microphone is already on air.
    connectHeadphones(live, *headphones);
    live.goOnAir();
    settle();
    ASSERT_TRUE(live.onAir()) << live.status().toStdString();
    EXPECT_EQ(headphones->voiceNode(), nullptr);

    engine->setOutputDevice("split", true);
    settle();
    ASSERT_TRUE(headphones->voiceNode());
    EXPECT_EQ(headphones->voiceNode()->volume(), 1.0f);
    // The live microphone's switch, kept for its input device, mutes the voice there.
    live.setMonitor(false);
    EXPECT_EQ(headphones->voiceNode()->volume(), 0.0f);
    EXPECT_FALSE(settings::liveMicMonitor.read(live.inputName()));
    EXPECT_TRUE(engine->micMonitor()) << "a split carries the voice on air";
}
