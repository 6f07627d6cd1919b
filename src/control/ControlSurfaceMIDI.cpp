// The MIDI side of the control surface: the sequencer input, and what a message does.
#include "control/ControlSurface.h"

#include "control/ControlAction.h"
#include "control/MIDIInput.h"
#include "core/Brand.h"
#include "core/Clock.h"

#include <vector>

namespace quorvane {

// Turns MIDI channel messages into actions of the control surface. The input's signal leads to
// handle, which reduces a message to a binding (kind, channel, number), offers it for display,
// then either stores it for the action being learned or runs what is bound to it. Learning comes
// before the midiOn test, so a control can be assigned while MIDI is switched off. Both paths keep
// m_lastCC current, because a controller acts as a button by comparing each value with the one
// before.
void ControlSurface::startMIDI()
{
    m_midi = std::make_unique<MIDIInput>(Brand::displayName());
    if (!m_midi->isOpen())
        return;
    connect(m_midi.get(), &MIDIInput::received, this, &ControlSurface::handle);
    connect(m_midi.get(), &MIDIInput::devicesChanged, this, [this] {
        m_devices = m_midi->devices();
        Q_EMIT devicesChanged();
    });
    // The input has already listed its ports while it was being constructed, before the connection
    // above existed, so that first list is fetched by hand.
    m_devices = m_midi->devices();
}

bool ControlSurface::midiAvailable() const
{
    return m_midi && m_midi->isOpen();
}

void ControlSurface::handle(quint8 status, quint8 d1, quint8 d2)
{
    d1 &= 0x7F;
    d2 &= 0x7F;
    MIDIBinding binding;
    if ((status & 0xF0) == 0xB0)
        binding.kind = MIDIBinding::Kind::cc;
    else if ((status & 0xF0) == 0x90 && d2 > 0)
        binding.kind = MIDIBinding::Kind::note;
    else
        return; // note-off (a note-on at velocity 0 is one), and every other message
    binding.channel = status & 0x0F;
    binding.number = d1;
    const bool cc = binding.kind == MIDIBinding::Kind::cc;
    // Data bytes stay below 128, so channel and number never collide: channel 2, controller 7
    // gives 519.
    const int ccKey = binding.channel * 256 + d1;

    showMIDI(binding, d2);
    if (m_learning && m_learning->kind == LearnTarget::Kind::midi) {
        learnMIDI(m_learning->id, binding);
        // Remembered, so the next message of this controller fires only when it rises.
        if (cc)
            m_lastCC[ccKey] = d2;
        return;
    }
    if (!m_map.midiOn)
        return;

    // A controller fires on crossing from below 64 to 64 or more: 0, 90, 100, 30, 80 performs at
    // 90 and at 80. With no earlier value it counts as low.
    bool wasLow = true;
    if (cc) {
        const auto last = m_lastCC.find(ccKey);
        wasLow = last == m_lastCC.end() || last->second < 64;
        m_lastCC[ccKey] = d2;
    }
    // Collected first: an action may change the map.
    std::vector<const ControlAction*> bound;
    for (const ControlAction& action : ControlAction::all()) {
        const auto it = m_map.midi.find(action.id);
        if (it != m_map.midi.end() && it->second == binding)
            bound.push_back(&action);
    }
    for (const ControlAction* action : bound) {
        // A controller sets the fader in proportion, 127 being full; a note sets it to full
        // whatever its velocity.
        if (action->kind == ControlAction::Kind::fader)
            setFader(action->id, cc ? float(d2) / 127.0f : 1.0f);
        else if (!cc || (wasLow && d2 > 63))
            perform(action->id);
    }
}

void ControlSurface::showMIDI(const MIDIBinding& binding, quint8 value)
{
    const double t = now();
    // Messages inside the display interval are skipped, not queued, so a moving fader doesn't
    // flood the display.
    if (t - m_lastMIDIShown <= kMIDIDisplaySeconds)
        return;
    m_lastMIDIShown = t;
    m_lastMIDI = binding.label() + " · " + QString::number(value);
    Q_EMIT lastMIDIChanged();
}

void ControlSurface::learnMIDI(const QString& id, const MIDIBinding& binding)
{
    // One control serves one action: the binding is taken from whichever action held it before the
    // new one is stored.
    for (auto it = m_map.midi.begin(); it != m_map.midi.end();) {
        if (it->second == binding) {
            it = m_map.midi.erase(it);
            save();
        } else {
            ++it;
        }
    }
    m_map.midi[id] = binding;
    save();
    setLearning(std::nullopt);
}

} // namespace quorvane
