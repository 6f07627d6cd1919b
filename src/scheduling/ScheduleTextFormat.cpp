/*
 * Writes the week as text and turns such text back into assignments. exportText() emits each day
 * with all 24 hours, while parse() works down from lines to a day, then to cells, then to an hour
 * and a clock name, with a small helper for each stage. Names are matched without regard to case,
 * and day numbers run from 0 for Monday to 6 for Sunday. parse() changes no schedule: it returns
 * what to assign or clear and what it could not match, and applying that is left to the caller.
 */
#include "scheduling/ScheduleTextFormat.h"

#include <QHash>
#include <QRegularExpression>

#include <algorithm>
#include <utility>

namespace quorvane::ScheduleTextFormat {

const QStringList dayNames = {"Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"};

namespace {

// Written for an hour without a clock and accepted by isClearingWord(), so an exported empty hour
// reads back as cleared.
const QString kEmptyHour = QStringLiteral("\u2014");

struct DayAlias {
    QString alias;
    int day;
};

/// Longest first, so that "thursday" is tried before "thurs", "thur" and "thu".
const std::vector<DayAlias>& dayAliases()
{
    static const std::vector<DayAlias> aliases = [] {
        std::vector<DayAlias> list = {
            {"mon", 0},       {"monday", 0}, {"tue", 1},      {"tues", 1},  {"tuesday", 1},  {"wed", 2},
            {"wednesday", 2}, {"thu", 3},    {"thur", 3},     {"thurs", 3}, {"thursday", 3}, {"fri", 4},
            {"friday", 4},    {"sat", 5},    {"saturday", 5}, {"sun", 6},   {"sunday", 6}};
        std::stable_sort(list.begin(), list.end(), [](const DayAlias& a, const DayAlias& b) {
            return a.alias.size() > b.alias.size();
        });
        return list;
    }();
    return aliases;
}

bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t';
}

// Strips the ends only, by default of spaces and tabs; blanks inside a clock name stay.
QString trimmed(const QString& s, bool (*strip)(QChar) = isBlank)
{
    qsizetype from = 0;
    qsizetype to = s.size();
    while (from < to && strip(s[from]))
        ++from;
    while (to > from && strip(s[to - 1]))
        --to;
    return s.mid(from, to - from);
}

bool isClearingWord(const QString& lowered)
{
    return lowered.isEmpty() || lowered == kEmptyHour || lowered == u"-" || lowered == u"none" ||
           lowered == u"empty" || lowered == u"off";
}

// Reads "Day 3: News" as day 2 with the rest " news"; the rest comes back lower-cased, which the
// name lookup does not mind. A separator must follow the number directly, so "3" or "3 News" is no
// day.
std::optional<std::pair<int, QString>> dayNumberPrefix(const QString& line)
{
    QString lower = line.toLower();
    if (lower.startsWith(u"day"))
        lower = trimmed(lower.mid(3));
    static const QRegularExpression number(QStringLiteral("^[0-9]+"));
    const QRegularExpressionMatch m = number.match(lower);
    if (!m.hasMatch())
        return std::nullopt;
    bool ok = false;
    const int value = m.captured(0).toInt(&ok);
    const qsizetype end = m.capturedEnd(0);
    if (!ok || value < 1 || value > 7 || end >= lower.size())
        return std::nullopt;
    const QChar separator = lower[end];
    if (separator != u':' && separator != u',' && separator != u'-')
        return std::nullopt;
    return std::make_pair(value - 1, lower.mid(end + 1));
}

std::optional<std::pair<int, QString>> extractDay(const QString& line)
{
    const QString lower = line.toLower();
    for (const DayAlias& a : dayAliases()) {
        if (!lower.startsWith(a.alias))
            continue;
        // A letter right after the alias means a different word: "Money" is not Monday.
        const qsizetype n = a.alias.size();
        if (n < lower.size() && lower[n].isLetter())
            continue;
        qsizetype from = n;
        while (from < line.size() &&
               (line[from] == u':' || line[from] == u',' || line[from] == u'-' || line[from] == u' '))
            ++from;
        return std::make_pair(a.day, line.mid(from));
    }
    return dayNumberPrefix(line);
}

/// An explicit "07:00=", "[6:00] =" or "7-" in front of a cell: the hour and the rest.
std::pair<std::optional<int>, QString> extractHourPrefix(const QString& cell)
{
    static const QRegularExpression prefix(QStringLiteral("^\\[?([0-9]{1,2})(:00)?\\]?\\s*[=:\\-]\\s*"));
    const QRegularExpressionMatch m = prefix.match(cell);
    if (!m.hasMatch())
        return {std::nullopt, cell};
    const QString core = trimmed(m.captured(0), [](QChar c) {
        return isBlank(c) || c == u'[' || c == u']' || c == u'=' || c == u':' || c == u'-';
    });
    // The first two characters can include the colon: "[6:00] =" is stripped to "6:00", which
    // gives "6:", so only digits are kept and the hour is 6.
    QString digits;
    for (QChar c : core.left(2))
        if (c.isDigit())
            digits += c;
    return {digits.toInt(), cell.mid(m.capturedEnd(0))};
}

} // namespace

QString exportText(const WeekSchedule& schedule, const std::vector<HourClock>& clocks)
{
    QHash<int64_t, QString> names;
    for (const HourClock& c : clocks)
        names.insert(c.id, c.name);
    QStringList lines;
    for (int day = 0; day < 7; ++day) {
        QStringList cells;
        for (int hour = 0; hour < 24; ++hour) {
            QString name = kEmptyHour;
            // An id with no clock in `clocks` is written as an empty hour, so reading that text
            // back clears the hour.
            const auto it = schedule.find(day * 24 + hour);
            if (it != schedule.end())
                name = names.value(it->second, kEmptyHour);
            cells << QString::asprintf("%02d:00=", hour) + name;
        }
        lines << dayNames[day] + ": " + cells.join(" | ");
    }
    return lines.join("\n") + "\n";
}

ParseResult parse(const QString& text, const std::vector<HourClock>& availableClocks)
{
    // Names equal after trimming and lower-casing: the first clock in list order wins.
    QHash<QString, int64_t> index;
    for (const HourClock& c : availableClocks) {
        const QString key = trimmed(c.name).toLower();
        if (!index.contains(key))
            index.insert(key, c.id);
    }

    // A CR LF pair yields an extra empty line, which the loop skips.
    static const QRegularExpression newline(
        QStringLiteral("[\\n\\x{000B}\\x{000C}\\r\\x{0085}\\x{2028}\\x{2029}]"));
    static const QRegularExpression separators(QStringLiteral("[|,;\\t]"));
    ParseResult result;
    for (const QString& raw : text.split(newline)) {
        const QString line = trimmed(raw);
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        // A line that names no day is dropped without an entry in `unmatched`.
        const auto day = extractDay(line);
        if (!day)
            continue;
        QStringList cells;
        // Empty parts go before positions are counted: "Mon: A||B" puts B at hour 1, so an hour to
        // be left empty needs a clearing word such as "none".
        for (const QString& part : day->second.split(separators)) {
            const QString cell = trimmed(part);
            if (!cell.isEmpty())
                cells << cell;
        }
        for (int position = 0; position < cells.size() && position <= 23; ++position) {
            // A prefix moves only its own cell. In "Mon: 6=A | B", A goes to hour 6 but B still
            // takes its position, hour 1.
            const auto [prefixHour, rest] = extractHourPrefix(cells[position]);
            const int hour = prefixHour.value_or(position);
            // The prefix takes any two digits, so 24 to 99 can arrive here; such a cell is dropped
            // without a message.
            if (hour >= 24)
                continue;
            const QString value = trimmed(rest);
            const QString key = value.toLower();
            // Tested before the names, so a clock called "Off" cannot be assigned from text.
            // "07:00=" leaves an empty value and clears hour 7.
            if (isClearingWord(key)) {
                result.assignments.push_back({day->first, hour, std::nullopt});
            } else if (const auto it = index.constFind(key); it != index.constEnd()) {
                result.assignments.push_back({day->first, hour, it.value()});
            } else {
                result.unmatched << dayNames[day->first] + " " + QString::asprintf("%02d:00", hour) +
                                        ": \u201c" + value + "\u201d \u2014 no clock with that name";
            }
        }
    }
    return result;
}

} // namespace quorvane::ScheduleTextFormat
