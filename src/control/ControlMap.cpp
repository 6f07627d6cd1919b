#include "control/ControlMap.h"

#include <QJsonValue>

#include <cmath>

namespace quorvane {

namespace {

/// A JSON number that is a whole number within lower…upper.
std::optional<qint64> wholeNumber(const QJsonValue& v, qint64 lower, qint64 upper)
{
    if (!v.isDouble())
        return std::nullopt;
    const double d = v.toDouble();
    if (!std::isfinite(d) || d != std::floor(d) || d < double(lower) || d > double(upper))
        return std::nullopt;
    return qint64(d);
}

std::optional<KeyBinding> keyFromJson(const QJsonValue& value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject o = value.toObject();
    const auto code = wholeNumber(o.value("keyCode"), 1, 0x7fffffff);
    const auto modifiers = wholeNumber(o.value("modifiers"), 0, 0xffffffffLL);
    const QJsonValue label = o.value("label");
    if (!code || !modifiers || !label.isString())
        return std::nullopt;
    return KeyBinding{int(*code), Qt::KeyboardModifiers(int(quint32(*modifiers))), label.toString()};
}

std::optional<MIDIBinding> midiFromJson(const QJsonValue& value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject o = value.toObject();
    const QString kind = o.value("kind").toString();
    const auto channel = wholeNumber(o.value("channel"), 0, 15);
    const auto number = wholeNumber(o.value("number"), 0, 127);
    if ((kind != "note" && kind != "cc") || !channel || !number)
        return std::nullopt;
    return MIDIBinding{kind == "cc" ? MIDIBinding::Kind::cc : MIDIBinding::Kind::note, quint8(*channel),
                       quint8(*number)};
}

/// Every entry of the object `value` read by `read`; nothing when one does not read.
template <typename T, typename Read>
std::optional<std::map<QString, T>> entries(const QJsonValue& value, Read read)
{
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
    const QJsonValue keyboardOn = json.value("keyboardOn");
    const QJsonValue midiOn = json.value("midiOn");
    if (!keyboardOn.isBool() || !midiOn.isBool())
        return std::nullopt;
    auto keys = entries<KeyBinding>(json.value("keys"), keyFromJson);
    auto midi = entries<MIDIBinding>(json.value("midi"), midiFromJson);
    if (!keys || !midi)
        return std::nullopt;
    return ControlMap{keyboardOn.toBool(), midiOn.toBool(), std::move(*keys), std::move(*midi)};
}

} // namespace quorvane
