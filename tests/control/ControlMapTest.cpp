// The control vocabulary: key and MIDI labels, the "controls" file and the MIDI faders' law.
#include "control/ControlAction.h"
#include "control/ControlMap.h"
#include "control/ControlSurface.h"
#include "ui/toolkit/FaderTaper.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace quorvane;

TEST(ControlLabels, KeysReadWithTheirModifiersInAFixedOrder)
{
    struct Case {
        int key;
        Qt::KeyboardModifiers modifiers;
        const char* label;
    };
    // The order the flags are joined in here has no effect; the label puts them as Ctrl, Alt,
    // Shift, Meta.
    const Qt::KeyboardModifiers all =
        Qt::MetaModifier | Qt::ShiftModifier | Qt::AltModifier | Qt::ControlModifier;
    // Return and Enter are different keys and keep separate names. A code without a name is shown
    // as its decimal value: 0x01300000 is 19922944.
    const Case cases[] = {
        {Qt::Key_Return, Qt::ControlModifier, "Ctrl+Return"},
        {Qt::Key_A, all, "Ctrl+Alt+Shift+Meta+A"},
        {Qt::Key_Enter, {}, "Enter"},
        {Qt::Key_F15, Qt::ShiftModifier, "Shift+F15"},
        {Qt::Key_Left, Qt::AltModifier, "Alt+←"},
        {Qt::Key_PageDown, {}, "PgDn"},
        {Qt::Key_Escape, Qt::ShiftModifier, "Shift+Esc"},
        {Qt::Key_Period, Qt::ControlModifier, "Ctrl+."},
        {Qt::Key_VolumeUp, {}, "Volume Up"},
        {0x01300000, Qt::MetaModifier, "Meta+Key 19922944"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(ControlSurface::label(c.key, c.modifiers), QString::fromUtf8(c.label));
    }
}

TEST(ControlLabels, MIDIBindingsNameKindNumberAndChannel)
{
    // Channels are stored from 0 and shown from 1, so 15 reads as ch 16; note and controller
    // numbers are shown as stored.
    EXPECT_EQ((MIDIBinding{MIDIBinding::Kind::cc, 0, 7}.label()), "CC 7 · ch 1");
    EXPECT_EQ((MIDIBinding{MIDIBinding::Kind::note, 15, 127}.label()), "Note 127 · ch 16");
}

TEST(ControlActions, IdsAreUniqueAndFound)
{
    const auto& all = ControlAction::all();
    // The addresses are compared, not the ids: if two actions shared an id, find() could return
    // only one of them and the other would fail here.
    for (const ControlAction& action : all)
        EXPECT_EQ(ControlAction::find(action.id), &action);
    // Pads are numbered within the current page, from 1 to 12, so there is no thirteenth.
    EXPECT_EQ(ControlAction::find("pad.13"), nullptr);
    EXPECT_EQ(ControlAction::find("pad.12")->name, "Pad 12 (current page)");
    EXPECT_EQ(ControlAction::find("fader.micgain")->kind, ControlAction::Kind::fader);
}

namespace {
// Text that doesn't parse becomes an empty object, which is refused as well. Each text in the
// tables must therefore be valid JSON, or its case passes for the wrong reason.
QJsonObject json(const char* text)
{
    return QJsonDocument::fromJson(text).object();
}
} // namespace

TEST(ControlMapFile, IsUsedWholeOrNotAtAll)
{
    struct Case {
        const char* why;
        const char* file;
    };
    // Each text breaks the format in one point only, so its refusal can be put down to that point.
    // The last two stand just past the ranges: channels run from 0 to 15 and numbers from 0 to
    // 127.
    const Case unusable[] = {
        {"no midiOn", R"({"keyboardOn": true, "keys": {}, "midi": {}})"},
        {"a flag as a number", R"({"keyboardOn": 1, "midiOn": true, "keys": {}, "midi": {}})"},
        {"no midi object", R"({"keyboardOn": true, "midiOn": true, "keys": {}})"},
        {"kind pitch",
         R"({"keyboardOn": true, "midiOn": true, "keys": {}, "midi": {"play": {"kind": "pitch", "channel": 0, "number": 1}}})"},
        {"keyCode as a text",
         R"({"keyboardOn": true, "midiOn": true, "keys": {"play": {"keyCode": "65", "modifiers": 0, "label": "A"}}, "midi": {}})"},
        {"keyCode zero",
         R"({"keyboardOn": true, "midiOn": true, "keys": {"play": {"keyCode": 0, "modifiers": 0, "label": "A"}}, "midi": {}})"},
        {"keyCode not whole",
         R"({"keyboardOn": true, "midiOn": true, "keys": {"play": {"keyCode": 65.5, "modifiers": 0, "label": "A"}}, "midi": {}})"},
        {"no label",
         R"({"keyboardOn": true, "midiOn": true, "keys": {"play": {"keyCode": 65, "modifiers": 0}}, "midi": {}})"},
        {"channel 16",
         R"({"keyboardOn": true, "midiOn": true, "keys": {}, "midi": {"play": {"kind": "cc", "channel": 16, "number": 1}}})"},
        {"number 128",
         R"({"keyboardOn": true, "midiOn": true, "keys": {}, "midi": {"play": {"kind": "note", "channel": 0, "number": 128}}})"},
    };
    for (const Case& c : unusable) {
        SCOPED_TRACE(c.why);
        EXPECT_FALSE(ControlMap::fromJson(json(c.file)));
    }

    // Flags that are false and tables that are empty are still present, so this file is usable and
    // must not be taken for one with missing keys.
    const auto empty =
        ControlMap::fromJson(json(R"({"keyboardOn": false, "midiOn": false, "keys": {}, "midi": {}})"));
    ASSERT_TRUE(empty);
    EXPECT_EQ(*empty, (ControlMap{false, false, {}, {}}));
}

TEST(ControlMapFile, RoundTrips)
{
    ControlMap map;
    map.midiOn = false;
    map.keys["play"] = {Qt::Key_Return, Qt::ControlModifier | Qt::MetaModifier, "Ctrl+Meta+Return"};
    map.keys["pad.1"] = {Qt::Key_F1, {}, "F1"};
    // This binding has the highest channel and number and the next one the lowest, so a zero must
    // survive the trip and not be read as absent.
    map.midi["fader.master"] = {MIDIBinding::Kind::cc, 15, 127};
    map.midi["mic"] = {MIDIBinding::Kind::note, 0, 0};
    const QJsonObject stored = map.toJson();
    EXPECT_EQ(stored["midi"]["mic"]["kind"].toString(), "note");
    // Modifiers are stored as Qt's own bits: Ctrl 0x04000000 and Meta 0x10000000 add up to
    // 0x14000000. Changing this form would make saved files read differently.
    EXPECT_EQ(stored["keys"]["play"]["modifiers"].toInteger(), 0x14000000);
    EXPECT_EQ(ControlMap::fromJson(stored), map);
}

TEST(ControlFaderLaw, MatchesTheScreenFadersDecibelLaw)
{
    // Besides points along the travel, the list has values below 0, above 1 and not a number,
    // where both laws must still agree.
    const float positions[] = {0,    0.07f,       0.14f, 0.2f, 0.36f,
                               0.5f, 64 / 127.0f, 0.6f,  0.7f, 0.79f,
                               0.9f, 1,           -1,    2,    std::numeric_limits<float>::quiet_NaN()};
    for (float p : positions) {
        SCOPED_TRACE(p);
        // The surface and the screen fader each have their own entry to this law; if one changes
        // alone, a MIDI fader and the drawn one would show different gains for the same position.
        // A result that is not a number fails here too.
        EXPECT_NEAR(ControlSurface::faderDB(p), FaderTaper::value(FaderTaper::Kind::decibel, p, {-60, 0}),
                    1e-4);
    }
    EXPECT_EQ(ControlSurface::faderDB(0.6f), -12);
    // A controller has no exact centre: 64 of 127 is about 0.504, which gives roughly -16.8 dB.
    EXPECT_NEAR(ControlSurface::faderDB(64 / 127.0f), -16.8, 0.05);
    // Comparisons with NaN are false, so an ordinary range check can let it through; here it must
    // end at the bottom of the fader, not at some loud value.
    EXPECT_EQ(ControlSurface::faderDB(std::numeric_limits<float>::quiet_NaN()), -60);
}
