// The control surface's actions against the real stores, its map file, and MIDI messages
// fed to its handler on the simulated clock.
#include "ControlFixture.h"

#include "control/ControlAction.h"
#include "core/JSONStore.h"
#include "core/StationDefaults.h"
#include "playout/NowPlayingCenter.h"
#include "scheduling/AutoDJRules.h"

#include <QFile>
#include <QJsonDocument>
#include <QSignalSpy>

using namespace quorvane;
using namespace quorvane::test;

namespace {

using Kind = MIDIBinding::Kind;

} // namespace

TEST_F(ControlTest, PlayStartsTheQueueAndSaysSoWhenItIsEmpty)
{
    // With nothing queued, play leaves the engine stopped and puts the reason in its status.
    surface->perform("play");
    EXPECT_FALSE(engine->isPlaying());
    EXPECT_EQ(engine->status(), "Queue is empty — add tracks or check your clocks");

    const Track song = addTrack("Song", "Artist", 10, TrackType::music, std::nullopt, true);
    dj->setQueue({autodj::operatorItem(song)});
    surface->perform("play");
    ASSERT_TRUE(engine->isPlaying());
    EXPECT_EQ(engine->nowPlaying()->id, song.id);
}

TEST_F(ControlTest, StopFadesOverASecondSwitchesToManualAndClearsWhatIsPlaying)
{
    addTracks(4, 20, TrackType::music, "Song", true);
    scheduleClock("Songs", {rotationSlot(TrackType::music)});
    surface->perform("auto");
    ASSERT_EQ(engine->mode(), PlayoutEngine::Mode::automatic);
    ASSERT_TRUE(engine->isPlaying());
    // steps() returns the peak of its last tick only, so this is the level after a full second of
    // playing and serves as the reference for the fade.
    const float full = steps(1);
    ASSERT_GT(full, 0.2f);
    ASSERT_FALSE(nowPlaying.current().title.isEmpty());

    surface->perform("stop");
    // The engine counts as stopped at once, while its sound goes on fading for the ticks that
    // follow.
    EXPECT_FALSE(engine->isPlaying());
    EXPECT_EQ(engine->mode(), PlayoutEngine::Mode::manual);
    EXPECT_TRUE(nowPlaying.current().title.isEmpty());
    // Half a second into the fade the level must lie between 0.1 and 0.8 of full, which rules out
    // both a hard cut and a fade that hasn't begun.
    const float halfway = steps(0.5);
    EXPECT_GT(halfway, 0.1f * full) << "still fading";
    EXPECT_LT(halfway, 0.8f * full);
    // This makes 1.1 s since the stop, a little past the one-second fade, so the output must be
    // silent.
    EXPECT_LT(steps(0.6), 0.001f);

    // The action is a toggle: from manual it goes to automatic, and the second call goes back.
    surface->perform("auto");
    EXPECT_EQ(engine->mode(), PlayoutEngine::Mode::automatic);
    surface->perform("auto");
    EXPECT_EQ(engine->mode(), PlayoutEngine::Mode::manual);
}

TEST_F(ControlTest, MicMonitorTalkOverAndVoiceEffectsToggle)
{
    ASSERT_TRUE(live->monitor());
    surface->perform("monitor");
    EXPECT_FALSE(live->monitor());
    // The choice is stored under the name of the input, so another device keeps its own.
    EXPECT_FALSE(settings::liveMicMonitor.read(live->inputName())) << "kept for this input device";
    surface->perform("monitor");
    EXPECT_TRUE(live->monitor());

    // Off air, talk-over only flips its flag: nothing keys the music.
    surface->perform("talkover");
    EXPECT_FALSE(live->talkover());
    surface->perform("talkover");
    EXPECT_TRUE(live->talkover());
    EXPECT_FALSE(engine->micSidechain());

    surface->perform("mic");
    // Opening the microphone finishes through queued events, so they must run before its state is
    // read.
    settle();
    ASSERT_TRUE(live->onAir()) << live->status().toStdString();
    // Talk-over was switched back on while off air, and going on air is what makes it key the
    // music.
    EXPECT_TRUE(engine->micSidechain());
    // On air, the ducking follows at once.
    surface->perform("talkover");
    EXPECT_FALSE(live->talkover());
    EXPECT_FALSE(engine->micSidechain());

    const bool fx = live->useFX();
    surface->perform("voicefx");
    EXPECT_EQ(live->useFX(), !fx);

    surface->perform("mic");
    EXPECT_FALSE(live->onAir());
    EXPECT_EQ(live->status(), "Mic is off air.");
    // Going off air must also release the test input, not just change the status text.
    EXPECT_EQ(mic.open, 0);
}

TEST_F(ControlTest, CartActionsFollowTheStoredPage)
{
    // A slot is page * 12 + pad - 1, both pages and slots counted from 0. These four are page 0
    // pads 1 and 12, page 3 pad 1 (36) and page 11 pad 1 (132).
    for (int slot : {0, 11, 36, 132})
        loadPad(slot);

    surface->perform("page.12");
    // Page actions count from 1 and the stored page from 0, so page.12 stores 11.
    EXPECT_EQ(settings::cartPage.read(), 11);

    struct Case {
        int page;
        const char* id;
        int slot;
    };
    // A stored page out of range is brought to the nearest end when a pad is used: 20 becomes 11,
    // so pad 1 is slot 11 * 12 = 132, and -1 becomes 0.
    const Case cases[] = {{3, "pad.1", 36}, {20, "pad.1", 132}, {-1, "pad.1", 0}, {0, "pad.12", 11}};
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("page %1, %2").arg(c.page).arg(c.id).toStdString());
        settings::cartPage.write(c.page);
        surface->perform(c.id);
        for (int slot : {0, 11, 36, 132})
            EXPECT_EQ(carts->cart(slot).isPlaying, slot == c.slot) << "slot " << slot;
        // Stops the cart of this case, so the next one starts with all four silent.
        surface->perform("cartsStop");
        for (int slot : {0, 11, 36, 132})
            EXPECT_FALSE(carts->cart(slot).isPlaying);
    }
}

TEST_F(ControlTest, FadersFollowTheirLaws)
{
    struct Case {
        const char* id;
        float value;
        float expected;
    };
    // The drop runs from 0 to 18 dB in whole steps: 0.25 gives 4.5, which becomes 5. The
    // microphone gain runs from -12 to 18 dB, so 0.5 gives -12 + 15 = 3. The mixer faders use the
    // decibel law, from -60 at the bottom.
    const Case cases[] = {
        {"fader.drop", 0.5f, 9},
        {"fader.drop", 0.25f, 5},
        {"fader.drop", 0, 0},
        {"fader.micgain", 0.5f, 3},
        {"fader.micgain", 1, 18},
        {"fader.micgain", 0, -12},
        {"fader.master", 64 / 127.0f, -16.8f},
        {"fader.deckA", 0.79f, -6},
        {"fader.mic", 0, -60},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 at %2").arg(c.id).arg(c.value).toStdString());
        surface->setFader(c.id, c.value);
        const QString id = c.id;
        if (id == "fader.drop") {
            // The depth is kept in two places, the microphone's setting and the engine's ducker,
            // and one move of the fader must reach both.
            EXPECT_EQ(live->duckDepthDB(), c.expected);
            EXPECT_EQ(engine->programDucker().depthDB(), c.expected);
        } else if (id == "fader.micgain") {
            EXPECT_EQ(live->gainDB(), c.expected);
        } else {
            const MixerChannel channel = id == "fader.master"  ? MixerChannel::master
                                         : id == "fader.deckA" ? MixerChannel::deckA
                                                               : MixerChannel::mic;
            EXPECT_NEAR(engine->mixer().gainDB(channel), c.expected, 0.05);
        }
    }
}

TEST_F(ControlTest, TheMapIsSavedAtEveryChangeAndReadBackWhole)
{
    bindKey("play", Qt::Key_F9, Qt::ControlModifier);
    bindMIDI("fader.master", {Kind::cc, 3, 7});
    surface->setMidiOn(false);
    const ControlMap saved = surface->map();

    // The old surface goes first, so the new one can know the bindings only from the file.
    surface.reset();
    surface = std::make_unique<ControlSurface>(*dj, *engine, *live, *carts, nowPlaying);
    EXPECT_EQ(surface->map(), saved);

    // A file that cannot be used gives the default map, and is kept aside whole, so that the
    // next change cannot replace it.
    QJsonObject broken = saved.toJson();
    // The file must hold midiOn, so leaving it out makes the whole map unusable although its
    // bindings are intact.
    broken.remove("midiOn");
    ASSERT_TRUE(JSONStore::save(broken, "controls"));
    surface.reset();
    surface = std::make_unique<ControlSurface>(*dj, *engine, *live, *carts, nowPlaying);
    EXPECT_EQ(surface->map(), ControlMap{});
    // This change saves a map built on the defaults, after which the old bindings can be found
    // only in the copy set aside.
    surface->setMidiOn(false);
    QFile kept(JSONStore::url("controls") + ".unreadable");
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(QJsonDocument::fromJson(kept.readAll()).object(), broken);
}

TEST_F(ControlTest, ClearAndDefaultKeysKeepOtherActionsBindings)
{
    // F1 is also the default key of pad.1. Loading the defaults gives it to the pad without taking
    // it from mic, so both actions end up on the same key.
    bindKey("mic", Qt::Key_F1);
    bindMIDI("mic", {Kind::note, 0, 60});
    surface->loadDefaultKeys();
    const ControlMap& map = surface->map();
    EXPECT_EQ(map.keys.at("mic").keyCode, Qt::Key_F1);
    EXPECT_EQ(map.keys.at("pad.1"), (KeyBinding{Qt::Key_F1, {}, "F1"}));
    EXPECT_EQ(map.keys.at("pad.12"), (KeyBinding{Qt::Key_F12, {}, "F12"}));
    EXPECT_EQ(map.keys.at("play"), (KeyBinding{Qt::Key_Return, Qt::ControlModifier, "Ctrl+Return"}));
    EXPECT_EQ(map.keys.at("stop"), (KeyBinding{Qt::Key_Period, Qt::ControlModifier, "Ctrl+."}));

    // Keys and MIDI are cleared separately: removing the key leaves the note binding of the same
    // action in place.
    surface->clearKey("mic");
    EXPECT_FALSE(surface->map().keys.contains("mic"));
    EXPECT_TRUE(surface->map().midi.contains("mic"));
    surface->clearMIDI("mic");
    EXPECT_TRUE(surface->map().midi.empty());
    // Clearing saves too, so the file must match the map in memory.
    EXPECT_EQ(ControlMap::fromJson(JSONStore::load("controls")->toObject()), surface->map());
}

// ---- MIDI messages

TEST_F(ControlTest, NoteOffsAndSilentNotesNeitherShowNorAct)
{
    bindMIDI("auto", {Kind::note, 0, 60});
    // The auto action switches the mode each time it runs, so the number of mode changes is the
    // number of times it fired.
    QSignalSpy modes(engine.get(), &PlayoutEngine::modeChanged);
    surface->handle(0x80, 60, 100);
    // In MIDI a note-on with velocity 0 means note-off, so it must not fire the action a second
    // time when the key is let go.
    surface->handle(0x90, 60, 0);
    surface->handle(0xE0, 60, 100); // pitch bend
    EXPECT_EQ(modes.count(), 0);
    EXPECT_TRUE(surface->lastMIDI().isEmpty());

    surface->handle(0x90, 60, 100);
    EXPECT_EQ(modes.count(), 1);
    EXPECT_EQ(surface->lastMIDI(), "Note 60 · ch 1 · 100");
}

TEST_F(ControlTest, AControllerButtonFiresWhenItRisesIntoTheUpperHalf)
{
    struct Case {
        std::vector<quint8> values;
        int fires;
    };
    // A button fires when its value goes from below 64 to 64 or above. In 0, 127, 127, 0, 127 the
    // repeated 127 is no rise, so it fires twice; a first value with nothing before it counts as
    // coming from below, so a lone 64 fires.
    const Case cases[] = {{{0, 127, 127, 0, 127}, 2}, {{64}, 1}, {{63, 64, 100, 63, 127}, 2}, {{127, 64}, 1}};
    quint8 controller = 10;
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(std::vector<int>(c.values.begin(), c.values.end())));
        // The last value is remembered for each controller, so every case takes a new number, from
        // 11 on, and starts with no history.
        bindMIDI("auto", {Kind::cc, 0, ++controller});
        QSignalSpy modes(engine.get(), &PlayoutEngine::modeChanged);
        for (quint8 v : c.values)
            surface->handle(0xB0, controller, v);
        EXPECT_EQ(modes.count(), c.fires);
    }
}

TEST_F(ControlTest, MIDIFadersAndChannels)
{
    bindMIDI("fader.master", {Kind::cc, 0, 7});
    // The low four bits of the status byte are the channel from 0, so 0xB1 doesn't match a binding
    // on channel 0 and the gain stays.
    surface->handle(0xB1, 7, 64); // channel 2
    EXPECT_EQ(engine->mixer().gainDB(MixerChannel::master), 0);
    surface->handle(0xB0, 7, 64);
    EXPECT_NEAR(engine->mixer().gainDB(MixerChannel::master), -16.8, 0.05);

    // A note on a fader sets it full on every note-on.
    bindMIDI("fader.master", {Kind::note, 15, 60});
    // A message following closely on one already shown is acted on but not displayed; moving the
    // clock lets the next one appear in lastMIDI().
    clock.advance(0.1);
    // The velocity plays no part for a note on a fader: even 1 gives full level, which is 0 dB.
    surface->handle(0x9F, 60, 1);
    EXPECT_EQ(engine->mixer().gainDB(MixerChannel::master), 0);
    EXPECT_EQ(surface->lastMIDI(), "Note 60 · ch 16 · 1");
}

TEST_F(ControlTest, LearningMovesTheBindingAndDoesNotFire)
{
    // The controller already belongs to page.4, so teaching it to page.3 must take it away there,
    // or one message would run both.
    bindMIDI("page.4", {Kind::cc, 0, 7});
    surface->setLearning(ControlSurface::LearnTarget::midi("page.3"));
    QSignalSpy learning(surface.get(), &ControlSurface::learningChanged);
    // The value 100 lies in the upper half and would fire a bound button, so the unchanged page
    // below shows that learning used the message up.
    surface->handle(0xB0, 7, 100);
    EXPECT_FALSE(surface->learning());
    EXPECT_EQ(learning.count(), 1);
    EXPECT_FALSE(surface->map().midi.contains("page.4"));
    EXPECT_EQ(surface->map().midi.at("page.3"), (MIDIBinding{Kind::cc, 0, 7}));
    EXPECT_EQ(settings::cartPage.read(), 0) << "the message that taught the binding fired it";

    // The value seen while learning counts: the controller must fall and rise again.
    surface->handle(0xB0, 7, 127);
    EXPECT_EQ(settings::cartPage.read(), 0);
    surface->handle(0xB0, 7, 0);
    surface->handle(0xB0, 7, 127);
    // The fall to 0 and the new rise fire page.3, stored as 2.
    EXPECT_EQ(settings::cartPage.read(), 2);
}

TEST_F(ControlTest, WithMIDIOffNothingActsButTheMessageShows)
{
    bindMIDI("page.3", {Kind::cc, 0, 7});
    surface->setMidiOn(false);
    surface->handle(0xB0, 7, 127);
    EXPECT_EQ(settings::cartPage.read(), 0);
    EXPECT_EQ(surface->lastMIDI(), "CC 7 · ch 1 · 127");

    // Nothing was remembered while off: the next high value counts as a rise.
    surface->setMidiOn(true);
    // Had the 127 received while off been remembered, this equal value would be no rise and the
    // page would stay at 0.
    surface->handle(0xB0, 7, 127);
    EXPECT_EQ(settings::cartPage.read(), 2);
}

TEST_F(ControlTest, MessagesCloseTogetherAllActButShowOnce)
{
    // Binding through the map doesn't take a message from another action as learning does, so two
    // actions can share one note.
    bindMIDI("page.3", {Kind::note, 0, 60});
    bindMIDI("voicefx", {Kind::note, 0, 60}); // shared: both run
    bindMIDI("fader.deckB", {Kind::cc, 1, 1});
    const bool fx = live->useFX();

    surface->handle(0x90, 60, 90);
    EXPECT_EQ(settings::cartPage.read(), 2);
    EXPECT_EQ(live->useFX(), !fx);
    // 0.05 s after the note was shown, the fader message still moves deck B to -60 dB, but the
    // display keeps the note.
    clock.advance(0.05);
    surface->handle(0xB1, 1, 0);
    EXPECT_EQ(engine->mixer().gainDB(MixerChannel::deckB), -60);
    EXPECT_EQ(surface->lastMIDI(), "Note 60 · ch 1 · 90");
    // Now 0.1 s have passed since the last message shown, so this one is displayed as well as
    // acted on.
    clock.advance(0.05);
    surface->handle(0xB1, 1, 127);
    EXPECT_EQ(engine->mixer().gainDB(MixerChannel::deckB), 0);
    EXPECT_EQ(surface->lastMIDI(), "CC 1 · ch 2 · 127");
}

TEST_F(ControlTest, BindingsToUnknownActionsAreIgnored)
{
    // The map accepts an id that no action has; it has no effect when its message or key arrives.
    bindMIDI("pad.13x", {Kind::note, 0, 60});
    bindKey("nothing", Qt::Key_F3);
    QSignalSpy modes(engine.get(), &PlayoutEngine::modeChanged);
    surface->handle(0x90, 60, 100);
    // The result false tells the caller that the key was not used, so it can still go to whatever
    // else wants it.
    EXPECT_FALSE(surface->keyDown(Qt::Key_F3, {}, false, ControlSurface::KeyFocus::other));
    EXPECT_EQ(modes.count(), 0);
}
