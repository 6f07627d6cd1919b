#pragma once

#include <QJsonObject>
#include <QString>
#include <Qt>

#include <map>
#include <optional>

namespace quorvane {

/// The modifiers a key binding keeps; keypad, group switch and the rest never take part.
inline constexpr Qt::KeyboardModifiers kBindingModifiers =
    Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;

/// A key with its modifiers, and the text the mapping screens show for it.
struct KeyBinding {
    /// A Qt::Key.
    int keyCode = 0;
    /// Only the flags of kBindingModifiers.
    Qt::KeyboardModifiers modifiers;
    QString label;

    bool operator==(const KeyBinding&) const = default;
};

/// A MIDI note-on or control change on one channel.
struct MIDIBinding {
    enum class Kind { note, cc };

    Kind kind = Kind::note;
    /// 0…15, shown as 1…16.
    quint8 channel = 0;
    /// The note or controller number, 0…127.
    quint8 number = 0;

    /// "CC 7 · ch 1", "Note 60 · ch 16".
    QString label() const;

    bool operator==(const MIDIBinding&) const = default;
};

/// Which key and which MIDI message run each action (by action id), and whether keys and
/// MIDI are listened to at all. Kept as the settings file "controls".
struct ControlMap {
    bool keyboardOn = true;
    bool midiOn = true;
    std::map<QString, KeyBinding> keys;
    std::map<QString, MIDIBinding> midi;

    QJsonObject toJson() const;
    /// The map a "controls" object describes, or nothing when any part of it is missing or
    /// of the wrong kind: every field is required, key codes are positive whole numbers,
    /// channels 0…15 and numbers 0…127. A file is used whole or not at all.
    static std::optional<ControlMap> fromJson(const QJsonObject& json);

    bool operator==(const ControlMap&) const = default;
};

} // namespace quorvane
