/*
 * Checks how the voice settings are turned into JSON, stored and changed by presets. A record is
 * accepted whole or not at all, and the store answers a bad one with the defaults rather than a
 * mixture. One altered record, from changedSettings(), runs through the tests, so a field that is
 * lost on the way shows up as an inequality.
 */
#include "core/UserDefaults.h"
#include "voice/VoiceFXSettings.h"
#include "voice/VoiceFXStore.h"
#include "support/TempStation.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace quorvane;

namespace {

// Moves the switches, chorus, delay and reverb, which a preset has to leave alone, and of the tone
// fields only the compression.
VoiceFXSettings changedSettings()
{
    VoiceFXSettings s;
    s.enabled = false;
    s.compression = 0.2f;
    s.normalize = false;
    s.chorusOn = true;
    s.chorusMix = 0.6f;
    s.delayOn = true;
    s.delayMs = 400;
    s.reverbOn = true;
    s.reverbMix = 0.4f;
    s.reverbRoom = VoiceFXSettings::ReverbRoom::cathedral;
    return s;
}

} // namespace

TEST(VoiceFXSettings, DecodesOnlyACompleteWellTypedRecord)
{
    const QJsonObject full = changedSettings().toJson();
    // A new field changes this count; the loop below then covers its key by itself.
    ASSERT_EQ(full.size(), 20);
    EXPECT_EQ(VoiceFXSettings::fromJson(full), changedSettings());

    for (const QString& key : full.keys()) {
        SCOPED_TRACE(key.toStdString());
        QJsonObject missing = full;
        missing.remove(key);
        EXPECT_FALSE(VoiceFXSettings::fromJson(missing)) << "missing";
        QJsonObject mistyped = full;
        // A Boolean where a number or text belongs, a text where a Boolean or number does.
        mistyped[key] = full[key].isBool() ? QJsonValue("true") : QJsonValue(true);
        EXPECT_FALSE(VoiceFXSettings::fromJson(mistyped)) << "mistyped";
    }
    // Room names have to match exactly, so a capital letter is enough to refuse the record.
    for (const char* room : {"hall", "Plate", ""}) {
        SCOPED_TRACE(room);
        QJsonObject unknown = full;
        unknown["reverbRoom"] = room;
        EXPECT_FALSE(VoiceFXSettings::fromJson(unknown)) << "a room that names no case";
    }
}

TEST(VoiceFXSettings, StoreKeepsEveryAssignmentAndFallsBackToTheDefaultsWhole)
{
    // Declared first, so it outlives the stores that save into it.
    test::TempStation station;
    {
        VoiceFXStore store;
        EXPECT_EQ(store.settings(), VoiceFXSettings{});
        QSignalSpy changed(&store, &VoiceFXStore::settingsChanged);
        store.setSettings(changedSettings());
        EXPECT_EQ(changed.count(), 1);
    }
    // The first store is gone and the shared defaults are reset, so the next store has to get its
    // settings from what was saved.
    UserDefaults::resetStandard();
    EXPECT_EQ(VoiceFXStore().settings(), changedSettings()) << "read back after a restart";

    // A stored record without one key (or not a record at all) is the default record.
    QJsonObject partial = changedSettings().toJson();
    partial.remove("reverbRoom");
    // Nothing is salvaged from the partial record: its compression of 0.2 is dropped along with
    // the missing room.
    for (const QJsonValue& stored : {QJsonValue(partial), QJsonValue("{}"), QJsonValue(3)}) {
        UserDefaults::standard().setValue(VoiceFXStore::kKey, stored);
        EXPECT_EQ(VoiceFXStore().settings(), VoiceFXSettings{});
    }
}

TEST(VoiceFXSettings, PresetSetsTheToneAndKeepsSwitchesChorusDelayAndReverb)
{
    const VoiceFXSettings before = changedSettings();
    const VoiceFXSettings natural = before.withPreset(VoiceFXSettings::Preset::natural);
    EXPECT_FLOAT_EQ(natural.compression, 0.35f);
    EXPECT_FLOAT_EQ(natural.noiseReduction, 0.5f);
    EXPECT_FLOAT_EQ(natural.bassDB, 1);
    EXPECT_FLOAT_EQ(natural.voiceBoostDB, 1);

    // Puts the old tone values back into the preset's result. If the two are then equal, the
    // preset touched no other field; a preset that sets a tenth field fails here until it is
    // listed.
    VoiceFXSettings kept = natural;
    kept.noiseReduction = before.noiseReduction;
    kept.lowCutHz = before.lowCutHz;
    kept.bassDB = before.bassDB;
    kept.warmthDB = before.warmthDB;
    kept.mudCutDB = before.mudCutDB;
    kept.presenceDB = before.presenceDB;
    kept.airDB = before.airDB;
    kept.compression = before.compression;
    kept.voiceBoostDB = before.voiceBoostDB;
    EXPECT_EQ(kept, before) << "only the nine tone fields change";

    EXPECT_EQ(VoiceFXSettings{}.withPreset(VoiceFXSettings::Preset::warmRadio), VoiceFXSettings{})
        << "the defaults are the warm radio voice";
}
