/*
 * Checks the voice chain at two levels. The first tests apply settings to a chain wired into a
 * small graph and read back the parameters and bypass switches of its units, so no sound is
 * rendered there. The tail length is worked out from the settings alone. The last test sends a
 * tone through VoiceFX::render() and measures what comes out, so it also covers the path a
 * recorded take goes through.
 */
#include "audio/dsp/Delay.h"
#include "audio/dsp/Dynamics.h"
#include "audio/dsp/Equalizer.h"
#include "audio/dsp/Reverb.h"
#include "audio/graph/EffectNode.h"
#include "audio/graph/Graph.h"
#include "voice/VoiceChain.h"
#include "voice/VoiceFX.h"

#include "support/TestSignals.h"

#include <gtest/gtest.h>

using namespace quorvane;
using Room = VoiceFXSettings::ReverbRoom;

namespace {

// The chain as its users build it, in a graph of its own.
struct ChainInGraph {
    // Declared before the chain, so it is built first and destroyed last; the chain's nodes are
    // attached to it.
    audio::Graph graph{48000, 2, 256};
    VoiceChain chain;
    ChainInGraph()
    {
        // The nodes join the graph first, then are wired to each other, and last the chain's
        // output goes to the main mixer.
        chain.attach(graph);
        chain.connectInternally(graph);
        graph.connect(chain.output(), graph.mainMixer());
    }
};

// Everything flat but the dynamics: what comes out is the compressor's doing.
VoiceFXSettings compressorOnly(float compression)
{
    VoiceFXSettings s;
    s.lowCutHz = 20;
    s.bassDB = s.warmthDB = s.mudCutDB = s.presenceDB = s.airDB = 0;
    // The voice boost is added to the compressor's gain, so it has to be zero for the make-up gain
    // to be measured alone.
    s.voiceBoostDB = 0;
    s.compression = compression;
    return s;
}

} // namespace

TEST(VoiceChain, MapsTheSettingsOntoItsUnits)
{
    struct Case {
        float compression;
        float threshold, headRoom, gain;
    };
    // The amount is held to 0..1, so -1 gives the same values as 0 and 1.5 the same as 1. From 0
    // to 1 the threshold falls from -8 to -30 dB, the head room from 14 to 3 dB, and the gain
    // rises from 3 to 8 + 3 = 11 dB.
    const Case cases[] = {{-1, -8, 14, 3}, {0, -8, 14, 3}, {1, -30, 3, 11}, {1.5f, -30, 3, 11}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.compression);
        ChainInGraph g;
        VoiceFXSettings s;
        s.compression = c.compression;
        g.chain.apply(s);
        const auto& p = g.chain.compressor().parameters();
        EXPECT_FLOAT_EQ(p.threshold, c.threshold);
        EXPECT_FLOAT_EQ(p.headRoom, c.headRoom);
        EXPECT_FLOAT_EQ(p.masterGain, c.gain) << "8 dB × amount + the voice boost of 3 dB";
        EXPECT_FLOAT_EQ(p.attackTime, 0.003f);
        EXPECT_FLOAT_EQ(p.releaseTime, 0.15f);
    }

    struct DelayCase {
        float ms, feedback, mix;
        float seconds, percent, wet;
    };
    // Settings count in milliseconds and fractions, the delay unit in seconds and percent. The
    // first row lifts 5 ms to the shortest delay of 0.01 s; the second cuts 2000 ms to 1.5 s,
    // feedback to 80 % and mix to 100 %; the third turns negative amounts into 0.
    const DelayCase delays[] = {
        {5, 0.25f, 0.15f, 0.01f, 25, 15}, {2000, 0.95f, 2, 1.5f, 80, 100}, {220, -1, -1, 0.22f, 0, 0}};
    for (const DelayCase& d : delays) {
        SCOPED_TRACE(d.ms);
        ChainInGraph g;
        VoiceFXSettings s;
        s.delayOn = true;
        s.delayMs = d.ms;
        s.delayFeedback = d.feedback;
        s.delayMix = d.mix;
        g.chain.apply(s);
        const auto& p = g.chain.delay().parameters();
        EXPECT_FLOAT_EQ(p.delayTime, d.seconds);
        EXPECT_FLOAT_EQ(p.feedback, d.percent);
        EXPECT_FLOAT_EQ(p.wetDryMix, d.wet);
        EXPECT_FLOAT_EQ(p.lowPassCutoff, 6000);
        EXPECT_FALSE(g.chain.delayNode()->bypass());
    }

    ChainInGraph g;
    VoiceFXSettings s;
    g.chain.apply(s);
    const auto& eq = g.chain.eq();
    // Fatal, because the checks below index the bands by position.
    ASSERT_EQ(eq.bandCount(), 6);
    EXPECT_EQ(eq.band(0).type, audio::FilterType::highPass);
    EXPECT_FLOAT_EQ(eq.band(0).frequency, 80);
    EXPECT_EQ(eq.band(1).type, audio::FilterType::lowShelf);
    EXPECT_FLOAT_EQ(eq.band(1).gain, 6);
    EXPECT_FLOAT_EQ(eq.band(4).frequency, 3200);
    EXPECT_FLOAT_EQ(eq.band(4).bandwidth, 1.2f);
    EXPECT_FLOAT_EQ(eq.band(4).gain, 3);
    EXPECT_EQ(eq.band(5).type, audio::FilterType::highShelf);
    EXPECT_FALSE(g.chain.eqNode()->bypass());
    EXPECT_FALSE(g.chain.compressorNode()->bypass());
    EXPECT_TRUE(g.chain.delayNode()->bypass()) << "the delay is off by default";
    EXPECT_TRUE(g.chain.reverbNode()->bypass()) << "the reverb is off by default";

    s.enabled = false;
    // Both switches are turned on so that only the main switch can explain the bypass.
    s.delayOn = s.reverbOn = true;
    g.chain.apply(s);
    for (audio::EffectNode* node :
         {g.chain.eqNode(), g.chain.compressorNode(), g.chain.delayNode(), g.chain.reverbNode()})
        EXPECT_TRUE(node->bypass()) << "disabled bypasses every node, whatever the switches say";
}

TEST(VoiceChain, LoadsARoomOnlyWhenItChanges)
{
    ChainInGraph g;
    EXPECT_FALSE(g.chain.loadedRoom());
    VoiceFXSettings s;
    s.reverbOn = true;
    s.reverbMix = 0.4f;
    g.chain.apply(s);
    // The same settings again: the room is already loaded, so the count below has to stay at 1.
    g.chain.apply(s);
    EXPECT_EQ(g.chain.roomLoads(), 1);
    EXPECT_EQ(g.chain.loadedRoom(), Room::plate);
    EXPECT_FLOAT_EQ(g.chain.reverb().parameters().dryWetMix, 40);

    s.reverbRoom = Room::cathedral;
    g.chain.apply(s);
    EXPECT_EQ(g.chain.roomLoads(), 2);
    EXPECT_EQ(g.chain.loadedRoom(), Room::cathedral);
    // Comparing a decay time with the factory preset shows that the new room reached the reverb
    // unit, not just the chain's own record of it.
    const auto cathedral = audio::Reverb::factoryPreset(audio::ReverbFactoryPreset::cathedral);
    EXPECT_FLOAT_EQ(g.chain.reverb().parameters().decayTimeAt0Hz, cathedral.decayTimeAt0Hz);
    EXPECT_FLOAT_EQ(g.chain.reverb().parameters().dryWetMix, 40) << "the mix survives the new room";
}

TEST(VoiceChain, TailCoversTheDelayAndTheRoom)
{
    struct Case {
        const char* name;
        bool enabled, delayOn;
        float ms, feedback;
        bool reverbOn;
        Room room;
        double tail;
    };
    // The long delay with strong feedback stops at 6 s, a negative delay time adds nothing, and
    // the main switch gives 0 even with delay and cathedral both on.
    const Case cases[] = {
        {"delay 220 ms and a hall", true, true, 220, 0.25f, true, Room::mediumHall, 2.5},
        {"long delay, capped", true, true, 1500, 0.8f, false, Room::plate, 6.0},
        {"cathedral", true, false, 220, 0.25f, true, Room::cathedral, 4.0},
        {"delay alone", true, true, 500, 0.5f, false, Room::plate, 2.0},
        {"negative delay", true, true, -300, 0.5f, false, Room::plate, 0.0},
        {"disabled", false, true, 1500, 0.8f, true, Room::cathedral, 0.0},
        {"nothing on", true, false, 220, 0.25f, false, Room::plate, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VoiceFXSettings s;
        s.enabled = c.enabled;
        s.delayOn = c.delayOn;
        s.delayMs = c.ms;
        s.delayFeedback = c.feedback;
        s.reverbOn = c.reverbOn;
        s.reverbRoom = c.room;
        EXPECT_NEAR(VoiceChain::tailSeconds(s), c.tail, 1e-6);
    }
}

TEST(VoiceChain, CompressionIsHeardAndADisabledChainPassesTheVoiceUntouched)
{
    constexpr int rate = 48000;
    const test::Samples tone = test::signals::sine(1000, 1.0, rate, -6.0);
    const size_t settled = size_t(rate / 2); // past the attack and the filters' start

    // At amount 0 the threshold is -8 dB with 14 dB of head room. The -6 dB tone is only 2 dB
    // above it, deep inside the head room, so it passes almost unchanged and gets no make-up gain.
    const auto light = VoiceFX::render(tone, rate, compressorOnly(0));
    EXPECT_NEAR(test::signals::peakDB(light, settled), -6.0, 0.6) << "no compression below the head room";

    // 10:1 above -30 dB: -6 dB comes out at -27.6 dB, then 8 dB of make-up gain.
    const auto heavy = VoiceFX::render(tone, rate, compressorOnly(1));
    EXPECT_NEAR(test::signals::peakDB(heavy, settled), -19.6, 1.5);

    VoiceFXSettings off;
    off.enabled = false;
    const auto untouched = VoiceFX::render(tone, rate, off);
    ASSERT_EQ(untouched.size(), tone.size()) << "no tail when disabled";
    EXPECT_EQ(untouched, tone) << "bypassed nodes pass the voice bit for bit";
}
