#pragma once

#include "carts/CartBank.h"
#include "control/ControlSurface.h"
#include "playout/PlayoutEngine.h"
#include "scheduling/AutoDJ.h"
#include "scheduling/PlayoutEngineLink.h"
#include "voice/FastMicInput.h"
#include "voice/LiveMic.h"
#include "voice/VoiceFXStore.h"

#include "scheduling/AutoDJFixture.h"
#include "support/TestSignals.h"
#include "voice/TestMic.h"

#include <memory>

namespace quorvane::test {

/// A control surface over the real stores: the engine on the offline renderer, the Auto DJ
/// over a library of generated songs, the live microphone on a test input and the cart bank,
/// all on the simulated clock.
class ControlTest : public AutoDJStation {
protected:
    static constexpr int kRate = 48000;

    ControlTest();
    ~ControlTest() override;

    /// One engine tick: the clock moves on, one tick of frames is rendered, the tick runs.
    /// Returns the loudest sample of the tick.
    float step();
    /// Ticks for `seconds`; returns the loudest sample of the last tick.
    float steps(double seconds);
    void settle();
    /// A cart of `seconds` of tone on `slot`.
    void loadPad(int slot, double seconds = 5);
    /// Binds one action to a MIDI message, or to a key.
    void bindMIDI(const QString& id, MIDIBinding binding);
    void bindKey(const QString& id, int key, Qt::KeyboardModifiers modifiers = {});

    std::unique_ptr<PlayoutEngine> engine;
    std::unique_ptr<PlayoutEngineLink> link;
    std::unique_ptr<AutoDJ> dj;
    std::unique_ptr<CartBank> carts;
    VoiceFXStore fx;
    TestMic mic;
    std::shared_ptr<FastMicInput> fast;
    std::unique_ptr<LiveMic> live;
    std::unique_ptr<ControlSurface> surface;
};

} // namespace quorvane::test
