#pragma once

#include "core/Models.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace quorvane {

enum class EventRepeat { hourly, daily, weekly, once };

inline constexpr EventRepeat kAllEventRepeats[] = {EventRepeat::hourly, EventRepeat::daily,
                                                   EventRepeat::weekly, EventRepeat::once};

QString rawValue(EventRepeat v);
template <> std::optional<EventRepeat> fromRawValue<EventRepeat>(const QString& text);

/// A fixed appointment of the station: a track or a pick from a category at a time of day
/// (every day, weekly on one weekday, once on one date) or at marks within every hour.
/// The occurrence arithmetic runs in the user's local calendar; times of day are elapsed
/// seconds from the start of the day.
struct TimedEvent {
    int64_t id = 0;
    QString name;
    std::optional<int64_t> trackID;
    std::optional<int64_t> categoryID;
    EventRepeat repeatMode = EventRepeat::weekly;
    /// 0 = Monday … 6 = Sunday.
    int weekday = 0;
    /// The day of a once event; an event without one never occurs.
    std::optional<Date> date;
    int secondsOfDay = 0;
    int secondsPastHour = 0;
    int timesPerHour = 1;
    bool enabled = true;
    /// Breaks into what plays; otherwise queued to play next.
    bool interrupt = true;
    SlotTransition transition = SlotTransition::crossfade;
    std::optional<int> overlapSeconds;
    SlotStay stay = SlotStay::stop;

    bool operator==(const TimedEvent&) const = default;

    /// "Monday" … "Sunday", indexed by weekday.
    static const QStringList weekdayNames;
    /// How far in the past an occurrence is still reported as the next fire.
    static constexpr double kGraceSeconds = 120;

    /// The next occurrence not more than 120 s before `after`; none for a disabled event.
    std::optional<Date> nextFire(Date after) const;
    /// The occurrences to test against the firing window near `now`: for an hourly event the
    /// marks of the previous and the current hour, else the occurrence of that day, if any.
    std::vector<Date> dueOccurrences(Date now) const;
    /// The event's time on the day that holds `day`, or none when it does not occur then.
    std::optional<Date> occurrence(Date day) const;
    /// The marks of an hourly event, seconds after the full hour, ascending.
    std::vector<int> hourlyOffsets() const;
    /// ":00, :30" or ":01:30" for display.
    QString hourlyMarksText() const;
    /// One line that tells when the event repeats.
    QString summary() const;
};

} // namespace quorvane
