#pragma once

#include "scheduling/ClockStore.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace quorvane::ScheduleTextFormat {

/// The weekly schedule as plain text: one line per day, Monday first, of 24 cells
/// "HH:00=Clock name" joined by " | ". Reading is forgiving, so that a file edited by hand
/// (or carried to another station with clocks of the same names) comes back: days by name,
/// short name or number, hours by prefix or by position, several separators and words for
/// an empty hour. Pure functions of their arguments.

/// One accepted cell; no clock id clears the hour.
struct Assignment {
    int day = 0;
    int hour = 0;
    std::optional<int64_t> clockID;

    bool operator==(const Assignment&) const = default;
};

struct ParseResult {
    /// In text order; a cell given twice appears twice and the later one wins when applied.
    std::vector<Assignment> assignments;
    /// One message per cell that names no known clock, in text order.
    QStringList unmatched;
};

/// "Monday" … "Sunday".
extern const QStringList dayNames;

QString exportText(const WeekSchedule& schedule, const std::vector<HourClock>& clocks);
ParseResult parse(const QString& text, const std::vector<HourClock>& availableClocks);

} // namespace quorvane::ScheduleTextFormat
