/*
 * Turns the control map into JSON and back, and words a MIDI binding for display. Each reader
 * first takes all its fields and range checks, then asks ok() once. One entry that does not read
 * empties the result of entries() and with it that of fromJson(), so a caller never gets part of a
 * map. toJson() and the readers must agree on field names and ranges.
 */
#include "control/ControlMap.h"

#include "core/JsonFields.h"

#include <QJsonValue>

namespace quorvane {

namespace {

std::optional<KeyBinding> keyFromJson(const QJsonValue& value)
{
    const QJsonObject o = value.toObject();
    JsonFields f(o);
    // toObject() gives an empty object for a value of another type, so the type needs its own
    // check.
    f.require(value.isObject());
    const int64_t code = f.integer("keyCode");
    const int64_t modifiers = f.integer("modifiers");
    const QString label = f.text("label");
    // The ranges are tested on the 64-bit values, before they are narrowed: 4294967297 would
    // otherwise become key code 1.
    f.require(code > 0 && code <= 0x7fffffff && modifiers >= 0 && modifiers <= 0xffffffffLL);
    if (!f.ok())
        return std::nullopt;
    return KeyBinding{int(code), Qt::KeyboardModifiers(int(quint32(modifiers))), label};
}

std::optional<MIDIBinding> midiFromJson(const QJsonValue& value)
{
    const QJsonObject o = value.toObject();
    JsonFields f(o);
    f.require(value.isObject());
    const QString kind = f.text("kind");
    const int64_t channel = f.integer("channel");
    const int64_t number = f.integer("number");
    // With the kind limited to these two words, anything but "cc" can be taken as a note below,
    // and both numbers fit a quint8.
    f.require((kind == "note" || kind == "cc") && channel >= 0 && channel <= 15 && number >= 0 &&
              number <= 127);
    if (!f.ok())
        return std::nullopt;
    return MIDIBinding{kind == "cc" ? MIDIBinding::Kind::cc : MIDIBinding::Kind::note, quint8(channel),
                       quint8(number)};
}

/// Every entry of the object `value` read by `read`; nothing when one does not read.
template <typename T, typename Read>
std::optional<std::map<QString, T>> entries(const QJsonValue& value, Read read)
{
    // An empty object passes and gives an empty map, which means no bindings.
    if (!value.isObject())
        return std::nullopt;
    std::map<QString, T> out;
    const QJsonObject o = value.toObject();
    for (auto it = o.begin(); it != o.end(); ++it) {
        const std::optional<T> entry = read(it.value());
        if (!entry)
            return std::nullopt;
        out.emplace(it.key(), *entry);
    }
    return out;
}

} // namespace

QString MIDIBinding::label() const
{
    return QString(kind == Kind::cc ? "CC " : "Note ") + QString::number(number) + " · ch " +
           QString::number(channel + 1);
}

QJsonObject ControlMap::toJson() const
{
    QJsonObject keyObjects;
    // The modifiers go through quint32 so that a set top bit is written as 2147483648 and not as a
    // negative number, which keyFromJson() would refuse.
    for (const auto& [id, key] : keys)
        keyObjects.insert(id, QJsonObject{{"keyCode", key.keyCode},
                                          {"modifiers", qint64(quint32(key.modifiers.toInt()))},
                                          {"label", key.label}});
    QJsonObject midiObjects;
    for (const auto& [id, m] : midi)
        midiObjects.insert(id, QJsonObject{{"kind", m.kind == MIDIBinding::Kind::cc ? "cc" : "note"},
                                           {"channel", m.channel},
                                           {"number", m.number}});
    return QJsonObject{
        {"keyboardOn", keyboardOn}, {"midiOn", midiOn}, {"keys", keyObjects}, {"midi", midiObjects}};
}

std::optional<ControlMap> ControlMap::fromJson(const QJsonObject& json)
{
    JsonFields f(json);
    const bool keyboardOn = f.flag("keyboardOn");
    const bool midiOn = f.flag("midiOn");
    auto keys = entries<KeyBinding>(f.need("keys"), keyFromJson);
    auto midi = entries<MIDIBinding>(f.need("midi"), midiFromJson);
    // Both maps are tested here because the return below dereferences them.
    if (!f.ok() || !keys || !midi)
        return std::nullopt;
    return ControlMap{keyboardOn, midiOn, std::move(*keys), std::move(*midi)};
}

} // namespace quorvane
