/*
 * Turns the stored enumerations into text and back, compares and hashes clock slots, and works out
 * transitions, playing lengths and displayed times. The rawValue() switches are the one source of
 * the stored names: fromRawValue() goes through lookup(), which tries the cases of a kAll array
 * until one gives the same text. Nothing here keeps state, so calls may come in any order.
 */
#include "core/Models.h"

#include "core/TransitionSettings.h"

#include <QHash>

#include <algorithm>
#include <cmath>

namespace quorvane {

namespace {

// A case missing from its array would still be written by rawValue() but read back as nothing, so
// a new case must go into both.
template <typename E, size_t N> std::optional<E> lookup(const E (&all)[N], const QString& text)
{
    for (E e : all)
        if (rawValue(e) == text)
            return e;
    return std::nullopt;
}

} // namespace

QString rawValue(TrackType v)
{
    switch (v) {
    case TrackType::music:
        return QStringLiteral("music");
    case TrackType::theme:
        return QStringLiteral("theme");
    case TrackType::sermon:
        return QStringLiteral("sermon");
    case TrackType::jingle:
        return QStringLiteral("jingle");
    case TrackType::wrapper:
        return QStringLiteral("wrapper");
    case TrackType::voice:
        return QStringLiteral("voice");
    }
    return {};
}

QString rawValue(SlotKind v)
{
    return v == SlotKind::item ? QStringLiteral("item") : QStringLiteral("rotation");
}

QString rawValue(SlotTransition v)
{
    switch (v) {
    case SlotTransition::crossfade:
        return QStringLiteral("crossfade");
    case SlotTransition::duck:
        return QStringLiteral("duck");
    case SlotTransition::sidechain:
        return QStringLiteral("sidechain");
    case SlotTransition::cut:
        return QStringLiteral("cut");
    }
    return {};
}

QString rawValue(SlotStay v)
{
    switch (v) {
    case SlotStay::stop:
        return QStringLiteral("stop");
    case SlotStay::under:
        return QStringLiteral("under");
    case SlotStay::duck:
        return QStringLiteral("duck");
    case SlotStay::sidechain:
        return QStringLiteral("sidechain");
    }
    return {};
}

template <> std::optional<TrackType> fromRawValue<TrackType>(const QString& text)
{
    return lookup(kAllTrackTypes, text);
}
template <> std::optional<SlotKind> fromRawValue<SlotKind>(const QString& text)
{
    return lookup(kAllSlotKinds, text);
}
template <> std::optional<SlotTransition> fromRawValue<SlotTransition>(const QString& text)
{
    return lookup(kAllSlotTransitions, text);
}
template <> std::optional<SlotStay> fromRawValue<SlotStay>(const QString& text)
{
    return lookup(kAllSlotStays, text);
}

// For display only: fromRawValue() does not accept these words, since "Program" is stored as
// "sermon".
QString label(TrackType type)
{
    switch (type) {
    case TrackType::music:
        return QStringLiteral("Music");
    case TrackType::theme:
        return QStringLiteral("Theme");
    case TrackType::sermon:
        return QStringLiteral("Program");
    case TrackType::jingle:
        return QStringLiteral("Jingle");
    case TrackType::wrapper:
        return QStringLiteral("Bed");
    case TrackType::voice:
        return QStringLiteral("Voice");
    }
    return {};
}

// The fields are listed by hand, so a new one is ignored until it is added here. qHash() may use
// only fields compared here, or equal slots could get different hashes.
bool ClockSlot::operator==(const ClockSlot& o) const
{
    return kind == o.kind && type == o.type && categoryID == o.categoryID &&
           subcategoryID == o.subcategoryID && trackID == o.trackID && hardStart == o.hardStart &&
           untilSeconds == o.untilSeconds && fitBeforeHard == o.fitBeforeHard && transition == o.transition &&
           overlapSeconds == o.overlapSeconds && stay == o.stay;
}

bool HourClock::loops() const
{
    for (const ClockSlot& s : slots)
        if (s.kind != SlotKind::item || s.hardStart)
            return false;
    return true;
}

namespace {
template <typename T> size_t hashOptional(const std::optional<T>& v, size_t seed)
{
    return v ? ::qHash(*v, seed) ^ 0x9e3779b9u : seed;
}
} // namespace

size_t qHash(const ClockSlot& s, size_t seed)
{
    seed = ::qHashMulti(seed, int(s.kind), s.untilSeconds, s.fitBeforeHard, int(s.transition), int(s.stay));
    seed = hashOptional(s.type ? std::optional<int>(int(*s.type)) : std::nullopt, seed);
    seed = hashOptional(s.categoryID ? std::optional<qint64>(*s.categoryID) : std::nullopt, seed);
    seed = hashOptional(s.subcategoryID ? std::optional<qint64>(*s.subcategoryID) : std::nullopt, seed);
    seed = hashOptional(s.trackID ? std::optional<qint64>(*s.trackID) : std::nullopt, seed);
    seed = hashOptional(s.hardStart, seed);
    seed = hashOptional(s.overlapSeconds, seed);
    return seed;
}

// The first rule that applies wins: a stay other than stop, then a duck or sidechain entry, then a
// cut, then an explicit overlap, and last the defaults. So a cut entry with stay under and no
// overlap gives an under of 6 seconds, not a cut.
Transition resolveTransition(SlotTransition entry, SlotStay stay, std::optional<int> overlap,
                             bool isHardStart, const TransitionSettings& settings)
{
    std::optional<Transition::Kind> mode;
    if (stay == SlotStay::under)
        mode = Transition::Kind::under;
    else if (stay == SlotStay::duck)
        mode = Transition::Kind::duck;
    else if (stay == SlotStay::sidechain)
        mode = Transition::Kind::sidechain;
    else if (entry == SlotTransition::duck)
        mode = Transition::Kind::duck;
    else if (entry == SlotTransition::sidechain)
        mode = Transition::Kind::sidechain;

    // An overlap of 0 stays 0 seconds here and does not become a cut. A fade-in comes only with a
    // mode set by the stay, since a crossfade entry sets none itself.
    if (mode)
        return Transition{*mode, overlap ? double(*overlap) : 6.0, entry == SlotTransition::crossfade};
    if (entry == SlotTransition::cut)
        return Transition::cut();
    if (overlap)
        return *overlap == 0 ? Transition::cut() : Transition::crossfade(double(*overlap));
    if (!isHardStart)
        return Transition::crossfade();
    // A setting of 0 or less gives 2 seconds, so it cannot turn a hard start into a cut.
    const double fade = settings.hardTriggerFadeSeconds;
    return Transition::crossfade(fade > 0 ? fade : 2.0);
}

// With duration 200, cue-in 10 and cue-out 250, the end is capped at 200 and the length is 190. A
// cue-in of 190 with a cue-out of 180 gives -10, which the floor lifts to 0.5.
double playingLength(const Track& track)
{
    const double end = track.cueOut > 0 ? std::min(track.cueOut, track.duration) : track.duration;
    const double length = track.cueIn >= 0 ? end - track.cueIn : end;
    return std::max(0.5, length);
}

QString formatTime(double seconds)
{
    if (!std::isfinite(seconds) || seconds < 0)
        return QStringLiteral("0:00");
    // Beyond this the count of seconds no longer fits a signed 64-bit integer.
    const double clamped = std::min(seconds, 9.2e18);
    // Rounding comes before the split into minutes, so 59.6 becomes 60 and reads "1:00", not
    // "0:60".
    const long long s = std::llround(clamped);
    return QString::asprintf("%lld:%02lld", s / 60, s % 60);
}

} // namespace quorvane
