#pragma once

#include "core/TransitionSettings.h"

#include <QString>
#include <QUuid>

#include <cstdint>
#include <optional>
#include <vector>

namespace quorvane {

/// A point in time: seconds since 1 January 1970 UTC, as the database stores it.
using Date = double;

enum class TrackType { music, theme, sermon, jingle, wrapper, voice };
enum class SlotKind { item, rotation };
enum class SlotTransition { crossfade, duck, sidechain, cut };
enum class SlotStay { stop, under, duck, sidechain };

/// Every case of each stored enumeration, in its declared order.
inline constexpr TrackType kAllTrackTypes[] = {TrackType::music,  TrackType::theme,   TrackType::sermon,
                                               TrackType::jingle, TrackType::wrapper, TrackType::voice};
inline constexpr SlotKind kAllSlotKinds[] = {SlotKind::item, SlotKind::rotation};
inline constexpr SlotTransition kAllSlotTransitions[] = {SlotTransition::crossfade, SlotTransition::duck,
                                                         SlotTransition::sidechain, SlotTransition::cut};
inline constexpr SlotStay kAllSlotStays[] = {SlotStay::stop, SlotStay::under, SlotStay::duck,
                                             SlotStay::sidechain};

/// The stored text of a case (its name).
QString rawValue(TrackType v);
QString rawValue(SlotKind v);
QString rawValue(SlotTransition v);
QString rawValue(SlotStay v);

/// The case whose stored text is exactly `text` (case-sensitive), or nothing.
template <typename E> std::optional<E> fromRawValue(const QString& text);
template <> std::optional<TrackType> fromRawValue<TrackType>(const QString& text);
template <> std::optional<SlotKind> fromRawValue<SlotKind>(const QString& text);
template <> std::optional<SlotTransition> fromRawValue<SlotTransition>(const QString& text);
template <> std::optional<SlotStay> fromRawValue<SlotStay>(const QString& text);

/// The name of a track type shown to the operator ("Program" for sermon, "Bed" for wrapper).
QString label(TrackType type);

/// One library track.
struct Track {
    int64_t id = 0;
    QString path;
    QString title;
    QString artist;
    QString album;
    double duration = 0;
    double cueIn = 0;
    /// -1 (any value not above 0) means the end of the file.
    double cueOut = -1;
    std::optional<int64_t> categoryID;
    /// When it last went on air; 0 = never.
    Date lastPlayed = 0;
    TrackType type = TrackType::music;

    bool operator==(const Track&) const = default;
};

/// How a queue item enters against the song on air.
struct Transition {
    enum class Kind { crossfade, duck, sidechain, under, cut };
    Kind kind = Kind::crossfade;
    /// crossfade: the lead, absent = the user default "crossfadeSeconds";
    /// duck, sidechain and under: always set (the overlap); cut: absent.
    std::optional<double> seconds;
    /// duck, sidechain and under: fade the new item in from silence.
    bool fadeIn = false;

    static Transition crossfade(std::optional<double> seconds = std::nullopt)
    {
        return {Kind::crossfade, seconds, false};
    }
    static Transition duck(double seconds, bool fadeIn) { return {Kind::duck, seconds, fadeIn}; }
    static Transition sidechain(double seconds, bool fadeIn) { return {Kind::sidechain, seconds, fadeIn}; }
    static Transition under(double seconds, bool fadeIn) { return {Kind::under, seconds, fadeIn}; }
    static Transition cut() { return {Kind::cut, std::nullopt, false}; }

    /// duck, sidechain or under: the song on air waits under the new item.
    bool isOverlap() const { return kind == Kind::duck || kind == Kind::sidechain || kind == Kind::under; }

    bool operator==(const Transition&) const = default;
};

/// A position in the hour-clock plan.
struct PlanCursor {
    /// The start of the calendar hour being planned.
    Date hourStart = 0;
    int slotIndex = 0;
    /// The slot at slotIndex has already begun (a block being filled).
    bool slotStarted = false;

    bool operator==(const PlanCursor&) const = default;
};

/// One entry of the play queue.
struct QueueItem {
    QUuid id = QUuid::createUuid();
    Track track;
    /// The Auto DJ added it (it may drop and re-plan such items; operator items stay).
    bool isAuto = false;
    QString source;
    Transition transition;
    /// A fixed start time that interrupts what plays.
    std::optional<Date> hardAt;
    std::optional<Date> plannedStart;
    std::optional<PlanCursor> cursorAfter;

    bool operator==(const QueueItem&) const = default;
};

/// One slot of an hour clock.
struct ClockSlot {
    /// Identity in memory only, made anew at every read; not part of equality.
    QUuid id = QUuid::createUuid();
    SlotKind kind = SlotKind::item;
    /// Absent = any type.
    std::optional<TrackType> type;
    std::optional<int64_t> categoryID;
    std::optional<int64_t> subcategoryID;
    /// A fixed track instead of a pick.
    std::optional<int64_t> trackID;
    /// Seconds past the hour of a hard trigger.
    std::optional<int> hardStart;
    /// For a block: seconds past the hour until which it keeps filling.
    int untilSeconds = 3600;
    bool fitBeforeHard = false;
    SlotTransition transition = SlotTransition::crossfade;
    std::optional<int> overlapSeconds;
    SlotStay stay = SlotStay::stop;

    bool operator==(const ClockSlot& o) const;
};

/// One hour clock.
struct HourClock {
    int64_t id = 0;
    QString name;
    std::vector<ClockSlot> slots;

    /// Every slot is a single item without a hard start (an empty clock too): a simple list
    /// repeated through the hour.
    bool loops() const;

    bool operator==(const HourClock&) const = default;
};

/// One row of the category table.
struct LibraryCategory {
    int64_t id = 0;
    QString name;
    std::optional<int64_t> parentID;

    bool operator==(const LibraryCategory&) const = default;
};

/// One node of the category tree; `children` is absent, not empty, for a leaf.
struct CategoryNode {
    int64_t id = 0;
    QString name;
    std::optional<std::vector<CategoryNode>> children;

    bool operator==(const CategoryNode&) const = default;
};

/// One category offered in a picker, with its full path.
struct CategoryChoice {
    int64_t id = 0;
    QString path;

    bool operator==(const CategoryChoice&) const = default;
};

/// Turns a slot's or timed event's entry, stay and overlap into a concrete transition.
/// A hard start without overlap fades over the settings' hard trigger fade.
Transition resolveTransition(SlotTransition entry, SlotStay stay, std::optional<int> overlap,
                             bool isHardStart, const TransitionSettings& settings);

/// The playing (effective) length of a track in seconds: its end (the cue-out when above 0,
/// capped at the duration, else the duration) less a cue-in of 0 or more, at least 0.5 s.
double playingLength(const Track& track);

/// Seconds as "m:ss", rounded to the nearest second (halves away from zero); minutes are
/// not wrapped at 60; negative, infinite or not-a-number values give "0:00".
QString formatTime(double seconds);

/// Hash of a slot over every field but its id.
size_t qHash(const ClockSlot& slot, size_t seed = 0);

} // namespace quorvane
