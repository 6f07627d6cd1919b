/*
 * Checks the station effects from the stored record to the parameters of the audio units.
 * StationFXStore loads the settings from the stationFX file, passes a change on to its
 * StationFXChain at once and writes the file a little later. The chain limits the values and turns
 * them into bypass flags, gains and times. Tests with a store create the TempStation first, so it
 * is there before the store loads and is destroyed after it.
 */
#include "core/JSONStore.h"
#include "playout/StationFXChain.h"
#include "playout/StationFXStore.h"
#include "support/TempStation.h"

#include <QFile>
#include <QJsonArray>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace quorvane;

namespace {
// Throws on an unknown name, so a renamed preset fails the test instead of leaving it without
// settings to check.
const EQPreset& eqPreset(const QString& name)
{
    for (const EQPreset& p : EQPreset::all())
        if (p.name == name)
            return p;
    throw std::runtime_error("no preset");
}
const ReverbPreset& reverbPreset(const QString& name)
{
    for (const ReverbPreset& p : ReverbPreset::all())
        if (p.name == name)
            return p;
    throw std::runtime_error("no preset");
}
} // namespace

TEST(StationFXSettings, RoundTripsThroughItsFile)
{
    test::TempStation station;
    StationFXChain chain;
    {
        // No event loop runs in this block, so the delayed write has to happen when the store is
        // destroyed. Without that the second store would find no file.
        StationFXStore store(chain);
        store.applyEQ(eqPreset("Loud FM"));
        store.applyReverb(reverbPreset("Church"));
    }
    StationFXStore again(chain);
    EXPECT_TRUE(again.settings().eqOn);
    EXPECT_EQ(again.settings().eqPreset, "Loud FM");
    EXPECT_FLOAT_EQ(again.settings().outputDB, -2.5f);
    EXPECT_EQ(again.settings().gains, (std::vector<float>{4, 1, -2, 0, 2, 3, 3}));
    EXPECT_TRUE(again.settings().reverbOn);
    EXPECT_FLOAT_EQ(again.settings().decay, 3.4f);
    EXPECT_FLOAT_EQ(again.settings().dampingHz, 6500);
}

TEST(StationFXSettings, AMissingOrMistypedKeyLoadsTheWholeDefaultRecord)
{
    StationFXSettings changed;
    changed.eqOn = true;
    changed.decay = 4;
    const QJsonObject full = changed.toJson();
    ASSERT_TRUE(StationFXSettings::fromJson(full));
    // Each key is tried twice, once removed and once with the wrong type: text becomes a number
    // and anything else becomes text. One bad key refuses the record, so stored and default values
    // are never mixed.
    for (const QString& key : full.keys()) {
        SCOPED_TRACE(key.toStdString());
        QJsonObject missing = full;
        missing.remove(key);
        EXPECT_FALSE(StationFXSettings::fromJson(missing));
        QJsonObject mistyped = full;
        mistyped[key] = full[key].isString() ? QJsonValue(1) : QJsonValue("x");
        EXPECT_FALSE(StationFXSettings::fromJson(mistyped));
    }
    QJsonObject badGain = full;
    badGain["gains"] = QJsonArray{1, "loud", 2};
    EXPECT_FALSE(StationFXSettings::fromJson(badGain));

    test::TempStation station;
    // The same rule through the file: only one key is missing, yet the stored eqOn and the decay
    // of 4 are dropped with it.
    QJsonObject noLowCut = full;
    noLowCut.remove("reverbLowCutHz");
    ASSERT_TRUE(JSONStore::save(noLowCut, "stationFX"));
    StationFXChain chain;
    StationFXStore store(chain);
    EXPECT_EQ(store.settings(), StationFXSettings{});
}

TEST(StationFXSettings, LoadNormalisesTheGainListAndClampsFrequencies)
{
    StationFXSettings s;
    QJsonObject o = s.toJson();
    // Values of the right type but the wrong size are repaired, not refused. Three gains are
    // filled up with zeros to seven, and each frequency moves to the nearer limit.
    o["gains"] = QJsonArray{1, 2, 3};
    o["lowCutHz"] = 1;
    o["dampingHz"] = 1e9;
    o["reverbLowCutHz"] = -5;
    auto shortList = StationFXSettings::fromJson(o);
    ASSERT_TRUE(shortList);
    EXPECT_EQ(shortList->gains, (std::vector<float>{1, 2, 3, 0, 0, 0, 0}));
    EXPECT_EQ(shortList->lowCutHz, StationFXSettings::kMinHz);
    EXPECT_EQ(shortList->dampingHz, StationFXSettings::kMaxHz);
    EXPECT_EQ(shortList->reverbLowCutHz, StationFXSettings::kMinHz);

    o["gains"] = QJsonArray{1, 2, 3, 4, 5, 6, 7, 8, 9};
    EXPECT_EQ(StationFXSettings::fromJson(o)->gains, (std::vector<float>{1, 2, 3, 4, 5, 6, 7}));
}

TEST(StationFXChain, TurnsSettingsIntoUnitParameters)
{
    StationFXChain chain;
    StationFXSettings s;
    // The chain has its own lower limit, because settings built in code do not pass through
    // fromJson(): 10 Hz comes out as 20.
    s.lowCutHz = 10;
    // Nine gains meet seven bands, so the last two must be ignored and not written past the end.
    s.gains = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    chain.apply(s);
    EXPECT_EQ(chain.parameters().highPassHz, 20);
    EXPECT_TRUE(chain.parameters().eqBypassed);
    EXPECT_EQ(chain.parameters().eqGlobalGainDB, 0) << "the output gain only counts while the EQ is on";
    EXPECT_EQ(chain.parameters().bandGainsDB[6], 7);

    s.gains = {-1, -2, -3};
    // The chain still holds the first list here. Only bands 0 to 2 are overwritten, which is why
    // band 3 keeps its 4.
    chain.apply(s);
    EXPECT_EQ(chain.parameters().bandGainsDB[2], -3);
    EXPECT_EQ(chain.parameters().bandGainsDB[3], 4) << "bands past a short list keep their gains";

    // The reverb runs only when it is switched on and the send is above 0.001; exactly 0.001 still
    // counts as no send.
    struct Case {
        bool on;
        float send;
        bool sends;
    } sends[] = {{true, 0.001f, false}, {true, 0.0011f, true}, {false, 0.5f, false}};
    for (const Case& c : sends) {
        SCOPED_TRACE(c.send);
        s.reverbOn = c.on;
        s.send = c.send;
        chain.apply(s);
        EXPECT_EQ(chain.parameters().reverbBypassed, !c.sends);
        EXPECT_FLOAT_EQ(chain.parameters().sendVolume, c.sends ? c.send : 0);
    }

    // The pre-delay gives the shortest delay, kept between 0.0001 and 1 s. The longest delay stays
    // at least 0.001 s above it, so 2000 ms of pre-delay gives 1 and 1.001. A size of 5000 ms is
    // held at 1 s.
    struct Delay {
        float preDelayMs, sizeMs, min, max;
    } delays[] = {{0, 0, 0.0001f, 0.0011f}, {20, 5000, 0.02f, 1}, {2000, 60, 1, 1.001f}};
    for (const Delay& d : delays) {
        SCOPED_TRACE(d.sizeMs);
        s.preDelayMs = d.preDelayMs;
        s.sizeMs = d.sizeMs;
        chain.apply(s);
        EXPECT_FLOAT_EQ(chain.parameters().minDelaySeconds, d.min);
        EXPECT_FLOAT_EQ(chain.parameters().maxDelaySeconds, d.max);
    }

    // The decay at 0 Hz is kept between 0.05 and 20 s. The Nyquist value fits decay times
    // brightness taken before that cap: 30 and 0.5 give 15, not 10.
    struct Decay {
        float decay, brightness, at0, atNyquist;
    } decays[] = {{30, 0.5f, 20, 15}, {0, 0.6f, 0.05f, 0.05f}};
    for (const Decay& d : decays) {
        s.decay = d.decay;
        s.brightness = d.brightness;
        chain.apply(s);
        EXPECT_FLOAT_EQ(chain.parameters().decayAt0HzSeconds, d.at0);
        EXPECT_FLOAT_EQ(chain.parameters().decayAtNyquistSeconds, d.atNyquist);
    }
}

TEST(StationFXStore, PresetsSwitchTheUnitsAsNamed)
{
    test::TempStation station;
    StationFXChain chain;
    StationFXStore store(chain);
    // Flat is applied here with the equaliser off and again below with it on, since it must not
    // change the switch either way.
    store.applyEQ(eqPreset("Flat"));
    EXPECT_FALSE(store.settings().eqOn) << "Flat leaves the equaliser as it was";
    store.applyEQ(eqPreset("Warm Radio"));
    EXPECT_TRUE(store.settings().eqOn);
    EXPECT_FLOAT_EQ(chain.parameters().eqGlobalGainDB, -1.5f);
    store.applyEQ(eqPreset("Flat"));
    EXPECT_TRUE(store.settings().eqOn);

    store.applyReverb(reverbPreset("Vocal Plate"));
    EXPECT_TRUE(store.settings().reverbOn);
    EXPECT_FALSE(chain.parameters().reverbBypassed);
    store.applyReverb(reverbPreset("Off"));
    EXPECT_FALSE(store.settings().reverbOn);
    EXPECT_TRUE(chain.parameters().reverbBypassed);
}

TEST(StationFXStore, AnEqualAssignmentTouchesNeitherChainNorFile)
{
    test::TempStation station;
    StationFXChain chain;
    StationFXStore store(chain);
    QSignalSpy spy(&store, &StationFXStore::settingsChanged);
    store.setSettings(store.settings());
    EXPECT_EQ(spy.count(), 0);
    // A flush with no change pending must not create the file either.
    store.flush();
    EXPECT_FALSE(QFile::exists(JSONStore::url("stationFX"))) << "the defaults are not written until a change";
}

TEST(StationFXStore, ADragReachesTheChainAtEachStepAndTheFileOnceShortlyAfter)
{
    test::TempStation station;
    StationFXChain chain;
    StationFXStore store(chain);
    const QString file = JSONStore::url("stationFX");
    for (int step = 1; step <= 30; ++step) {
        StationFXSettings s = store.settings();
        s.eqOn = true;
        // The gain runs from -5.5 to 9 in steps of 0.5, which a float holds exactly, so the chain
        // can be compared without a tolerance.
        s.gains[2] = 0.5f * float(step) - 6;
        store.setSettings(s);
        EXPECT_EQ(chain.parameters().bandGainsDB[2], s.gains[2]) << step;
    }
    EXPECT_FALSE(QFile::exists(file)) << "no write while the changes come";
    // Waiting runs the event loop, which the delayed write needs; the loop above never did. The
    // 5000 ms are only an upper limit.
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(file); }, 5000));
    // A second store reads the file back, which shows that it holds the last step of the drag and
    // not an earlier one.
    StationFXStore again(chain);
    EXPECT_EQ(again.settings(), store.settings());
}
