// The sequencer input: its decoding of hand-made events, and a real second client where
// the machine has a sequencer.
#include "ControlFixture.h"

#include "control/MIDIInput.h"
#include "core/StationDefaults.h"

#include <QFile>
#include <QTest>

#include <alsa/asoundlib.h>

using namespace quorvane;
using namespace quorvane::test;

namespace {

snd_seq_event_t event(snd_seq_event_type_t type)
{
    snd_seq_event_t ev;
    // Clearing first sets the fields a test doesn't fill to zero; otherwise decode() would read
    // leftover stack contents.
    snd_seq_ev_clear(&ev);
    ev.type = type;
    return ev;
}

} // namespace

TEST(MIDIInputDecode, ChannelMessagesAreMaskedAndOthersDropped)
{
    using Message = MIDIInput::Message;
    snd_seq_event_t on = event(SND_SEQ_EVENT_NOTEON);
    // The status byte joins the kind and the channel: 0x90 with channel 3 gives 0x93, and the
    // note-off below gives 0x80 with 15, so 0x8F.
    snd_seq_ev_set_noteon(&on, 3, 60, 100);
    EXPECT_EQ(MIDIInput::decode(on), (Message{0x93, 60, 100}));

    snd_seq_event_t off = event(SND_SEQ_EVENT_NOTEOFF);
    snd_seq_ev_set_noteoff(&off, 15, 61, 0);
    EXPECT_EQ(MIDIInput::decode(off), (Message{0x8F, 61, 0}));

    snd_seq_event_t cc = event(SND_SEQ_EVENT_CONTROLLER);
    snd_seq_ev_set_controller(&cc, 0, 7, 64);
    EXPECT_EQ(MIDIInput::decode(cc), (Message{0xB0, 7, 64}));

    // A device may send anything: out-of-range fields keep their low bits only.
    snd_seq_event_t wild = event(SND_SEQ_EVENT_CONTROLLER);
    // The channel keeps four bits and the data seven: 0x35 becomes 5, 0x187 becomes 0x07 and -1
    // becomes 0x7F. Without the masks, a stray channel could change the kind in the status byte.
    snd_seq_ev_set_controller(&wild, 0x35, 0x187, -1);
    EXPECT_EQ(MIDIInput::decode(wild), (Message{0xB5, 0x07, 0x7F}));
    snd_seq_event_t loud = event(SND_SEQ_EVENT_NOTEON);
    snd_seq_ev_set_noteon(&loud, 0, 200, 255);
    EXPECT_EQ(MIDIInput::decode(loud), (Message{0x90, 200 & 0x7F, 0x7F}));

    // Only note-on, note-off and controller events become messages; these others must give an
    // empty result, whatever their fields hold.
    for (snd_seq_event_type_t other :
         {SND_SEQ_EVENT_PITCHBEND, SND_SEQ_EVENT_PGMCHANGE, SND_SEQ_EVENT_CHANPRESS, SND_SEQ_EVENT_KEYPRESS,
          SND_SEQ_EVENT_SYSEX, SND_SEQ_EVENT_PORT_START}) {
        SCOPED_TRACE(int(other));
        EXPECT_FALSE(MIDIInput::decode(event(other)));
    }
}

TEST_F(ControlTest, WithoutASequencerMIDIIsUnavailableAndTheKeysStillWork)
{
    if (QFile::exists("/dev/snd/seq"))
        GTEST_SKIP() << "this machine has a MIDI sequencer";
    EXPECT_FALSE(surface->midiAvailable());
    EXPECT_TRUE(surface->devices().isEmpty());
    bindKey("page.2", Qt::Key_F4);
    // The surface must work without its MIDI input: the key still runs page.2, stored as 1.
    EXPECT_TRUE(surface->keyDown(Qt::Key_F4, {}, false, ControlSurface::KeyFocus::other));
    EXPECT_EQ(settings::cartPage.read(), 1);
}

// A second client on the real sequencer: its port is found when it appears, listed, and
// a note from it runs the action bound to that note.
TEST_F(ControlTest, APortThatAppearsIsSubscribedAndItsNotesAct)
{
    if (!QFile::exists("/dev/snd/seq"))
        GTEST_SKIP() << "no /dev/snd/seq: this machine has no MIDI sequencer";
    ASSERT_TRUE(surface->midiAvailable());
    snd_seq_t* keyboard = nullptr;
    ASSERT_GE(snd_seq_open(&keyboard, "default", SND_SEQ_OPEN_OUTPUT, 0), 0);
    snd_seq_set_client_name(keyboard, "Test keyboard");
    // Read and subscribe-read permission let another client subscribe to this port, which the
    // surface must do by itself for the note to arrive.
    const int port =
        snd_seq_create_simple_port(keyboard, "Test keys", SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ,
                                   SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION);
    ASSERT_GE(port, 0);
    // The new port is noticed through the event loop, so the test waits with the loop running
    // instead of checking at once.
    EXPECT_TRUE(QTest::qWaitFor([&] { return surface->devices().contains("Test keys"); }, 5000));

    bindMIDI("page.6", {MIDIBinding::Kind::note, 2, 64});
    snd_seq_event_t ev;
    snd_seq_ev_clear(&ev);
    snd_seq_ev_set_source(&ev, port);
    // The event is addressed to whoever subscribed to the port, not to a named client, so it
    // arrives only if the surface has connected itself.
    snd_seq_ev_set_subs(&ev);
    snd_seq_ev_set_direct(&ev);
    snd_seq_ev_set_noteon(&ev, 2, 64, 90);
    // Direct output skips the client's buffer, so no drain call is needed.
    EXPECT_GE(snd_seq_event_output_direct(keyboard, &ev), 0);
    // page.6 is stored as 5, and channel 2 is shown as ch 3 in the text below.
    EXPECT_TRUE(QTest::qWaitFor([] { return settings::cartPage.read() == 5; }, 5000));
    EXPECT_EQ(surface->lastMIDI(), "Note 64 · ch 3 · 90");

    // Closing the client removes its port, and the device list must drop the name without being
    // asked.
    snd_seq_close(keyboard);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !surface->devices().contains("Test keys"); }, 5000));
}
