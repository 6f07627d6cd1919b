/*
 * Works out when a timed event falls due and describes it in words. Hourly events get their times
 * from hourlyOffsets(), the other kinds from a day plus secondsOfDay. nextFire() looks ahead for
 * one time, while dueOccurrences() lists candidates around now and leaves the choice to its
 * caller. Only nextFire() checks `enabled`, so users of the other methods must check it
 * themselves.
 */
#include "scheduling/TimedEvent.h"

#include "core/Calendar.h"

#include <QLocale>

#include <algorithm>

namespace quorvane {

// These strings are what TimedEventStore keeps in the repeat_mode column; a changed one would make
// existing rows load as weekly.
QString rawValue(EventRepeat v)
{
    switch (v) {
    case EventRepeat::hourly:
        return QStringLiteral("hourly");
    case EventRepeat::daily:
        return QStringLiteral("daily");
    case EventRepeat::weekly:
        return QStringLiteral("weekly");
    case EventRepeat::once:
        return QStringLiteral("once");
    }
    return {};
}

// Exact, case-sensitive inverse of rawValue(). It finds only what kAllEventRepeats lists, so a new
// value must be added there too.
template <> std::optional<EventRepeat> fromRawValue<EventRepeat>(const QString& text)
{
    for (EventRepeat e : kAllEventRepeats)
        if (rawValue(e) == text)
            return e;
    return std::nullopt;
}

const QStringList TimedEvent::weekdayNames = {"Monday", "Tuesday",  "Wednesday", "Thursday",
                                              "Friday", "Saturday", "Sunday"};

namespace {

QString timeOfDay(int s)
{
    return QString::asprintf("%02d:%02d:%02d", s / 3600, (s / 60) - (s / 3600) * 60, s % 60);
}

} // namespace

// Spreads the marks evenly from the base and wraps them into the hour: base 2700 with 3 per hour
// gives 2700, 300 and 1500, sorted to 300, 1500, 2700. nextFire() relies on the ascending order.
std::vector<int> TimedEvent::hourlyOffsets() const
{
    const int base = std::clamp(secondsPastHour, 0, 3599);
    const int n = std::clamp(timesPerHour, 1, 60);
    // Whole seconds: 7 per hour gives 514, and the 2 seconds left over fall into one gap.
    const int step = 3600 / n;
    std::vector<int> marks;
    for (int k = 0; k < n; ++k)
        marks.push_back((base + k * step) % 3600);
    std::sort(marks.begin(), marks.end());
    return marks;
}

QString TimedEvent::hourlyMarksText() const
{
    QStringList texts;
    for (int m : hourlyOffsets())
        texts << (m % 60 == 0 ? QString::asprintf(":%02d", m / 60)
                              : QString::asprintf(":%02d:%02d", m / 60, m % 60));
    return texts.join(", ");
}

std::optional<Date> TimedEvent::occurrence(Date day) const
{
    const Date t = Calendar::startOfDay(day) + secondsOfDay;
    switch (repeatMode) {
    case EventRepeat::daily:
        return t;
    case EventRepeat::weekly:
        return Calendar::dayOfWeek(day) == weekday ? std::optional<Date>(t) : std::nullopt;
    case EventRepeat::once:
        return date && Calendar::isSameDay(*date, day) ? std::optional<Date>(t) : std::nullopt;
    case EventRepeat::hourly:
        return std::nullopt;
    }
    return std::nullopt;
}

std::optional<Date> TimedEvent::nextFire(Date after) const
{
    if (!enabled)
        return std::nullopt;
    // With an event at 19:00:00, asking at 19:01:30 still returns it (-90), while 19:02:01 (-121)
    // moves on to a later one.
    const auto qualifies = [after](Date c) { return c - after >= -kGraceSeconds; };
    switch (repeatMode) {
    case EventRepeat::hourly: {
        const Date hour = Calendar::startOfHour(after);
        const std::vector<int> marks = hourlyOffsets();
        // The second hour is needed once this hour's marks have passed: at 10:50 a mark at :30
        // gives 11:30.
        for (int h = 0; h <= 1; ++h)
            for (int m : marks)
                if (const Date c = Calendar::addHours(hour, h) + m; qualifies(c))
                    return c;
        return std::nullopt;
    }
    case EventRepeat::daily:
    case EventRepeat::weekly:
        // Day 7 is included for a weekly event whose time today is already past the grace; its
        // next turn is the same weekday a week on.
        for (int i = 0; i <= 7; ++i)
            if (const auto c = occurrence(Calendar::addDays(after, i)); c && qualifies(*c))
                return c;
        return std::nullopt;
    case EventRepeat::once: {
        if (!date)
            return std::nullopt;
        const Date e = Calendar::startOfDay(*date) + secondsOfDay;
        return qualifies(e) ? std::optional<Date>(e) : std::nullopt;
    }
    }
    return std::nullopt;
}

std::vector<Date> TimedEvent::dueOccurrences(Date now) const
{
    if (repeatMode != EventRepeat::hourly) {
        const auto c = occurrence(now);
        return c ? std::vector<Date>{*c} : std::vector<Date>{};
    }
    // The previous hour is included so that a mark just before the turn is not lost: at 10:00:05,
    // 09:59:50 is still offered.
    const Date hour = Calendar::startOfHour(now);
    const std::vector<int> marks = hourlyOffsets();
    std::vector<Date> list;
    for (int h = -1; h <= 0; ++h)
        for (int m : marks)
            list.push_back(Calendar::addHours(hour, h) + m);
    return list;
}

QString TimedEvent::summary() const
{
    const QString time = timeOfDay(secondsOfDay);
    switch (repeatMode) {
    case EventRepeat::hourly:
        if (timesPerHour > 1)
            return QString::number(std::min(timesPerHour, 60)) + QStringLiteral("\u00d7 an hour at ") +
                   hourlyMarksText();
        return "Every hour at " + hourlyMarksText();
    case EventRepeat::daily:
        return "Every day at " + time;
    case EventRepeat::weekly:
        // A weekday outside 0 to 6 would index past the list.
        return weekdayNames[std::clamp(weekday, 0, 6)] + "s at " + time;
    case EventRepeat::once:
        if (!date)
            return "Once at " + time + QStringLiteral(" \u2014 no date set");
        return QLocale::system().toString(Calendar::local(*date).date, QStringLiteral("ddd d MMM")) + " at " +
               time;
    }
    return {};
}

} // namespace quorvane
