#pragma once

#include "control/ControlMap.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <map>
#include <memory>
#include <optional>

namespace quorvane {

class AutoDJ;
class CartBank;
class LiveMic;
class MIDIInput;
class NowPlayingCenter;
class PlayoutEngine;

/// Keys and MIDI controllers driving the station: the store of the control map (saved as the
/// settings file "controls" at every change), the learning of new bindings, and the actions
/// themselves, run against the Auto DJ, the engine and its mixer, the live microphone and the
/// cart bank. Keys come through keyDown() from the window's filter on the application, which
/// can tell the focused editors apart; MIDI from the ALSA sequencer (every readable port,
/// ports plugged in later too).
///
/// When several actions share one binding (only a hand-edited file or the default keys make
/// that), a key runs the first of them in ControlAction::all() order; a MIDI message runs
/// every one of them.
///
/// Thread contract: main thread; MIDI is read there too.
class ControlSurface : public QObject {
    Q_OBJECT
public:
    /// What the next key or MIDI message is to be bound to.
    struct LearnTarget {
        enum class Kind { key, midi };
        Kind kind = Kind::key;
        QString id;

        static LearnTarget key(const QString& id) { return {Kind::key, id}; }
        static LearnTarget midi(const QString& id) { return {Kind::midi, id}; }
        bool operator==(const LearnTarget&) const = default;
    };

    /// What has the keyboard focus when a key is pressed.
    enum class KeyFocus {
        other,
        /// A line or text edit, a spin box, an editable combo box: the key is typed.
        text,
        /// A line edit that hides what is typed (a password is never learned as a key).
        password,
    };

    /// MIDI messages closer together than this update lastMIDI() once.
    static constexpr double kMIDIDisplaySeconds = 0.08;
    static constexpr double kStopFadeSeconds = 1.0;

    /// Reads the map (the default map when "controls" is missing or unusable, without saving),
    /// installs the key filter on the application when there is one and starts MIDI.
    ControlSurface(AutoDJ& dj, PlayoutEngine& engine, LiveMic& live, CartBank& carts,
                   NowPlayingCenter& nowPlaying, QObject* parent = nullptr);
    ~ControlSurface() override;

    const ControlMap& map() const { return m_map; }
    /// Stores the map, saves "controls" and announces it.
    void setMap(const ControlMap& map);
    void setKeyboardOn(bool on);
    void setMidiOn(bool on);
    const std::optional<LearnTarget>& learning() const { return m_learning; }
    /// Replaces the learning target; nothing ends learning.
    void setLearning(const std::optional<LearnTarget>& target);
    /// The names of the MIDI ports listened to.
    const QStringList& devices() const { return m_devices; }
    /// False when the machine has no MIDI sequencer: then there are no devices and no MIDI.
    bool midiAvailable() const;
    /// The last MIDI message ("CC 7 · ch 1 · 64"); empty at first.
    const QString& lastMIDI() const { return m_lastMIDI; }

    /// Removes one action's key (or MIDI) binding and saves, also when there was none.
    void clearKey(const QString& id);
    void clearMIDI(const QString& id);
    /// F1…F12 on the twelve pads, Ctrl+Return on play, Ctrl+. on stop; other actions keep
    /// their keys, also when they share them.
    void loadDefaultKeys();

    /// Runs a button action; an unknown id does nothing.
    void perform(const QString& id);
    /// Sets a fader action to `value` (0…1); an unknown id does nothing.
    void setFader(const QString& id, float value);

    /// One key press, with its modifiers, as the key filter sees it. True when the key was
    /// used (learned, or its action run) and goes no further.
    bool keyDown(int key, Qt::KeyboardModifiers modifiers, bool autoRepeat, KeyFocus focus);
    /// One MIDI channel message: note-ons and control changes show, learn and act; every
    /// other message is ignored. The MIDI input calls it; so may the mapping screens' tests.
    void handle(quint8 status, quint8 d1, quint8 d2);

    /// The text shown for a key: "Ctrl+", "Alt+", "Shift+", "Meta+" as present, in that order,
    /// then the key's name ("F1", "Return", "←"), else its own text, else "Key " and its code.
    static QString label(int key, Qt::KeyboardModifiers modifiers);
    /// The fader law of the MIDI faders: 0…1 to −60…0 dB, the same points as the screen
    /// faders' decibel law (linear in dB between them).
    static float faderDB(float value);

Q_SIGNALS:
    void mapChanged();
    void learningChanged();
    void devicesChanged();
    void lastMIDIChanged();

private:
    void startMIDI();
    void stopStation();
    void learnKey(const QString& id, int key, Qt::KeyboardModifiers modifiers);
    void learnMIDI(const QString& id, const MIDIBinding& binding);
    void showMIDI(const MIDIBinding& binding, quint8 value);
    void save();

    AutoDJ& m_dj;
    PlayoutEngine& m_engine;
    LiveMic& m_live;
    CartBank& m_carts;
    NowPlayingCenter& m_nowPlaying;

    ControlMap m_map;
    std::optional<LearnTarget> m_learning;
    QStringList m_devices;
    QString m_lastMIDI;
    double m_lastMIDIShown = -1e300;
    /// The last value per controller (channel × 256 + number), for buttons on controllers.
    std::map<int, quint8> m_lastCC;

    std::unique_ptr<MIDIInput> m_midi;
};

} // namespace quorvane
