/*
 * Turns key presses and fader values into calls on the Auto DJ, the engine, the live microphone
 * and the carts, and owns the map that binds them. A press enters at keyDown(), which hands it to
 * learnKey() while a key is being learned, and otherwise finds the first action bound to it and
 * calls perform(). After construction, each change made here to m_map is followed by save(), which
 * stores the map and announces it, so a new setter must do the same.
 */
#include "control/ControlSurface.h"

#include "carts/CartBank.h"
#include "control/ControlAction.h"
#include "control/MIDIInput.h"
#include "core/JSONStore.h"
#include "playout/MixerState.h"
#include "playout/NowPlayingCenter.h"
#include "playout/PlayoutEngine.h"
#include "scheduling/AutoDJ.h"
#include "voice/LiveMic.h"

#include <QKeySequence>

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

namespace quorvane {

namespace {

const QString kFileName = QStringLiteral("controls");

/// The names the mapping screens show for keys whose own text says little.
QString keyName(int key)
{
    // Qt numbers the function keys in sequence, so F5 gives Key_F5 − Key_F1 + 1 = 5.
    if (key >= Qt::Key_F1 && key <= Qt::Key_F15)
        return "F" + QString::number(key - Qt::Key_F1 + 1);
    switch (key) {
    case Qt::Key_Space:
        return "Space";
    case Qt::Key_Return:
        return "Return";
    // Qt's code for the Enter key of the keypad, which can therefore be bound apart from Return.
    case Qt::Key_Enter:
        return "Enter";
    case Qt::Key_Tab:
        return "Tab";
    case Qt::Key_Backspace:
        return "Backspace";
    case Qt::Key_Delete:
        return "Delete";
    case Qt::Key_Escape:
        return "Esc";
    case Qt::Key_Left:
        return "←";
    case Qt::Key_Right:
        return "→";
    case Qt::Key_Down:
        return "↓";
    case Qt::Key_Up:
        return "↑";
    case Qt::Key_Home:
        return "Home";
    case Qt::Key_End:
        return "End";
    case Qt::Key_PageUp:
        return "PgUp";
    case Qt::Key_PageDown:
        return "PgDn";
    default:
        return {};
    }
}

/// The key's own text as Qt names it; empty when Qt has no name for it (it then makes up
/// characters from the code, which would not read it back as this key).
QString keyText(int key)
{
    const QString text = QKeySequence(key).toString(QKeySequence::PortableText);
    if (text.isEmpty() || QKeySequence(text, QKeySequence::PortableText)[0].key() != Qt::Key(key))
        return {};
    return text;
}

/// Pressed alone, these only begin a combination.
bool isModifierKey(int key)
{
    switch (key) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Meta:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_Hyper_L:
    case Qt::Key_Hyper_R:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
    case Qt::Key_ScrollLock:
        return true;
    default:
        return false;
    }
}

/// The N of a family id ("pad.7" → 7), when `id` has that prefix and N parses.
std::optional<int> familyNumber(const QString& id, const QString& prefix)
{
    if (!id.startsWith(prefix))
        return std::nullopt;
    bool ok = false;
    const int n = id.mid(prefix.size()).toInt(&ok, 10);
    return ok ? std::optional<int>(n) : std::nullopt;
}

// Lists only the faders that are mixer channels. For "fader.drop" and "fader.micgain" it gives
// nothing, and setFader() goes on to the microphone's own setters.
std::optional<MixerChannel> faderChannel(const QString& id)
{
    static const std::pair<const char*, MixerChannel> channels[] = {
        {"fader.mic", MixerChannel::mic},       {"fader.deckA", MixerChannel::deckA},
        {"fader.deckB", MixerChannel::deckB},   {"fader.carts", MixerChannel::carts},
        {"fader.master", MixerChannel::master},
    };
    for (const auto& [name, channel] : channels)
        if (id == QLatin1String(name))
            return channel;
    return std::nullopt;
}

} // namespace

ControlSurface::ControlSurface(AutoDJ& dj, PlayoutEngine& engine, LiveMic& live, CartBank& carts,
                               NowPlayingCenter& nowPlaying, QObject* parent)
    : QObject(parent), m_dj(dj), m_engine(engine), m_live(live), m_carts(carts), m_nowPlaying(nowPlaying)
{
    const auto decode = [](const QJsonValue& stored) -> std::optional<ControlMap> {
        if (!stored.isObject())
            return std::nullopt;
        return ControlMap::fromJson(stored.toObject());
    };
    // When nothing usable is stored, m_map keeps its defaults: keys and MIDI on, no bindings.
    if (std::optional<ControlMap> map = JSONStore::loadDecoded(kFileName, decode))
        m_map = std::move(*map);
    // Started last, so whatever it sets going meets the stored map and not the defaults.
    startMIDI();
}

// Defined here because unique_ptr needs the complete MIDIInput to delete it, and the header only
// declares that class.
ControlSurface::~ControlSurface() = default;

void ControlSurface::save()
{
    JSONStore::save(m_map.toJson(), kFileName);
    // Sent after the map has changed, so a slot that reads map() sees the new bindings.
    Q_EMIT mapChanged();
}

void ControlSurface::setMap(const ControlMap& map)
{
    m_map = map;
    save();
}

void ControlSurface::setKeyboardOn(bool on)
{
    m_map.keyboardOn = on;
    save();
}

void ControlSurface::setMidiOn(bool on)
{
    m_map.midiOn = on;
    save();
}

void ControlSurface::setLearning(const std::optional<LearnTarget>& target)
{
    m_learning = target;
    Q_EMIT learningChanged();
}

void ControlSurface::clearKey(const QString& id)
{
    m_map.keys.erase(id);
    save();
}

void ControlSurface::clearMIDI(const QString& id)
{
    m_map.midi.erase(id);
    save();
}

void ControlSurface::loadDefaultKeys()
{
    for (int n = 1; n <= 12; ++n) {
        // The codes run in sequence, so pad 12 gets Key_F1 + 11, which is Key_F12. The text is the
        // one label() would give.
        m_map.keys["pad." + QString::number(n)] = {Qt::Key_F1 + n - 1, {}, "F" + QString::number(n)};
        save();
    }
    m_map.keys["play"] = {Qt::Key_Return, Qt::ControlModifier, label(Qt::Key_Return, Qt::ControlModifier)};
    save();
    m_map.keys["stop"] = {Qt::Key_Period, Qt::ControlModifier, label(Qt::Key_Period, Qt::ControlModifier)};
    save();
}

QString ControlSurface::label(int key, Qt::KeyboardModifiers modifiers)
{
    QString text;
    if (modifiers & Qt::ControlModifier)
        text += "Ctrl+";
    if (modifiers & Qt::AltModifier)
        text += "Alt+";
    if (modifiers & Qt::ShiftModifier)
        text += "Shift+";
    if (modifiers & Qt::MetaModifier)
        text += "Meta+";
    // The fixed names come before Qt's own. For Ctrl with the period key keyName() is empty and
    // keyText() gives ".", so the result is "Ctrl+.".
    QString name = keyName(key);
    if (name.isEmpty())
        name = keyText(key);
    if (name.isEmpty())
        name = "Key " + QString::number(key);
    return text + name;
}

float ControlSurface::faderDB(float value)
{
    static constexpr std::array<std::pair<float, float>, 6> kPoints = {
        {{0.0f, -60.0f}, {0.14f, -40.0f}, {0.36f, -24.0f}, {0.60f, -12.0f}, {0.79f, -6.0f}, {1.0f, 0.0f}}};
    // NaN has to be caught first: clamp would let it through, every comparison in the loop would
    // fail, and the fader would end at 0 dB, its loudest.
    const float p = std::isnan(value) ? 0.0f : std::clamp(value, 0.0f, 1.0f);
    // Finds the segment that holds p and interpolates in it. 0.5 lies between 0.36 and 0.60, so
    // the result is −24 + 0.14 / 0.24 × 12 = −17 dB.
    for (size_t i = 1; i < kPoints.size(); ++i) {
        const auto [p0, db0] = kPoints[i - 1];
        const auto [p1, db1] = kPoints[i];
        if (p <= p1)
            return std::clamp(db0 + (p - p0) / (p1 - p0) * (db1 - db0), -60.0f, 0.0f);
    }
    return 0.0f;
}

// Stopping the station also leaves automatic mode and clears what is shown as playing, beyond
// fading out the sound.
void ControlSurface::stopStation()
{
    m_engine.stop(kStopFadeSeconds);
    m_engine.setMode(PlayoutEngine::Mode::manual);
    m_nowPlaying.clear();
}

void ControlSurface::perform(const QString& id)
{
    if (id == "play") {
        m_dj.playNext();
    } else if (id == "stop") {
        stopStation();
    } else if (id == "auto") {
        // The engine's mode is the state being toggled. Since stopStation() sets it to manual, the
        // next press after a stop asks for AUTO on.
        m_dj.setAuto(m_engine.mode() != PlayoutEngine::Mode::automatic);
    } else if (id == "mic") {
        if (m_live.onAir())
            m_live.goOffAir(QStringLiteral("Mic is off air."));
        else
            m_live.goOnAir();
    } else if (id == "monitor") {
        // Saved for this input device and handed to the headphone output by the setter.
        m_live.setMonitor(!m_live.monitor());
    } else if (id == "talkover") {
        // The setter re-applies the ducking while the voice is on air, and only then.
        m_live.setTalkover(!m_live.talkover());
    } else if (id == "voicefx") {
        m_live.setUseFX(!m_live.useFX());
    } else if (id == "cartsStop") {
        m_carts.stopAll();
    } else if (const auto n = familyNumber(id, "page.")) {
        m_carts.setPage(*n - 1);
    } else if (const auto n = familyNumber(id, "pad.")) {
        // A pad id names a place on the shown page, not a fixed cart: "pad.3" with page index 2
        // triggers 2 × kPageSize + 2.
        m_carts.trigger(m_carts.page() * CartBank::kPageSize + *n - 1);
    }
}

void ControlSurface::setFader(const QString& id, float value)
{
    // Mixer channels follow the curve of faderDB(). The other two are linear and rounded to whole
    // decibels, so 0.5 on "fader.drop" gives 9. They use the value as it comes, so it must already
    // lie in 0…1.
    if (const std::optional<MixerChannel> channel = faderChannel(id)) {
        m_engine.mixer().setGain(*channel, faderDB(value));
    } else if (id == "fader.drop") {
        // LiveMic's setter moves the engine's side-chain depth with it.
        m_live.setDuckDepthDB(std::round(value * 18.0f));
    } else if (id == "fader.micgain") {
        // Runs from −12 to +18 dB; 0.5 gives 3.
        m_live.setGainDB(std::round(value * 30.0f - 12.0f));
    }
}

bool ControlSurface::keyDown(int key, Qt::KeyboardModifiers modifiers, bool autoRepeat, KeyFocus focus)
{
    // Done before modifiers are compared or learned, so the exact comparisons below work. A digit
    // on the keypad then counts as the same key as in the main row.
    modifiers &= kBindingModifiers;
    // Keys Qt could not name all arrive as one code: bound, it would stand for every one of them.
    if (isModifierKey(key) || key == 0 || key == Qt::Key_unknown)
        return false;
    // Learning is handled ahead of the tests below, so a key can be learned while keyboard control
    // is off or a text field has the focus.
    if (m_learning && m_learning->kind == LearnTarget::Kind::key) {
        // The key goes on to the password field, and learning stays active for the next one.
        if (focus == KeyFocus::password)
            return false;
        // Escape alone cancels, so it can be learned only together with a modifier.
        if (key == Qt::Key_Escape && modifiers == Qt::NoModifier)
            setLearning(std::nullopt);
        else
            learnKey(m_learning->id, key, modifiers);
        return true;
    }
    // Auto-repeat is refused so that holding a key runs its action once. While text is being
    // edited the key is left to the editor.
    if (!m_map.keyboardOn || autoRepeat || focus != KeyFocus::other)
        return false;
    // Walks the action list and not the map, which is sorted by id and would put "pad.10" ahead of
    // "pad.2" when they share a key.
    for (const ControlAction& action : ControlAction::all()) {
        const auto it = m_map.keys.find(action.id);
        if (it == m_map.keys.end() || it->second.keyCode != key || it->second.modifiers != modifiers)
            continue;
        // A key press carries no value for a fader, so it is passed on unused, and later actions
        // with the same key are not tried.
        if (action.kind != ControlAction::Kind::button)
            return false;
        perform(action.id);
        return true;
    }
    return false;
}

void ControlSurface::learnKey(const QString& id, int key, Qt::KeyboardModifiers modifiers)
{
    // A learned key belongs to one action only: if F1 ran "pad.1" and is now learned for "play",
    // "pad.1" loses it. The entry of `id` itself is passed over, as it is replaced below.
    for (auto it = m_map.keys.begin(); it != m_map.keys.end();) {
        if (it->first != id && it->second.keyCode == key && it->second.modifiers == modifiers) {
            // erase() returns the next entry, so the iterator must not be advanced again in this
            // branch.
            it = m_map.keys.erase(it);
            save();
        } else {
            ++it;
        }
    }
    m_map.keys[id] = KeyBinding{key, modifiers, label(key, modifiers)};
    save();
    // Comes after the last use of `id`, which refers to the string inside m_learning when
    // keyDown() calls this; ending learning destroys that string.
    setLearning(std::nullopt);
}

} // namespace quorvane
