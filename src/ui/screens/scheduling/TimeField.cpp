/*
 * Turns typed minutes and seconds into a number of seconds within one hour. A committed entry is
 * parsed, stored and announced; one that cannot be read is replaced by the last value.
 * setSeconds() takes a value from code and does not emit secondsEdited itself.
 */
#include "ui/screens/scheduling/TimeField.h"

#include <QRegularExpression>

#include <algorithm>
#include <limits>
#include <vector>

namespace quorvane {

namespace {

QString trimBlanks(const QString& text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    while (start < end && blank(text[start]))
        ++start;
    while (end > start && blank(text[end - 1]))
        --end;
    return text.mid(start, end - start);
}

// A number too long for 64 bits counts as unreadable, just like letters.
std::optional<qint64> piece(const QString& text)
{
    static const QRegularExpression form(QStringLiteral("^[+-]?[0-9]+$"));
    if (!form.match(text).hasMatch())
        return std::nullopt;
    bool ok = false;
    const qint64 value = text.toLongLong(&ok, 10);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

} // namespace

TimeField::TimeField(QWidget* parent) : CommitLineEdit(62, parent)
{
    setPlaceholderText(QStringLiteral("m:ss"));
    setText(display(m_seconds));
    connect(this, &CommitLineEdit::committed, this, &TimeField::commit);
}

void TimeField::setSeconds(int seconds)
{
    m_seconds = seconds;
    showValue(display(seconds));
}

QString TimeField::display(int seconds)
{
    return QString::asprintf("%d:%02d", seconds / 60, seconds % 60);
}

// The first number is minutes, the second seconds, which may pass 59: 1:30 gives 90, 1:75 gives
// 135 and 5 gives 300. 90 gives 5400, clamped to 3600; -1:30 gives -30, clamped to 0.
std::optional<int> TimeField::parse(const QString& text)
{
    std::vector<qint64> numbers;
    for (const QString& raw : text.split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
        const std::optional<qint64> number = piece(trimBlanks(raw));
        if (!number)
            return std::nullopt;
        numbers.push_back(*number);
    }
    if (numbers.empty() || numbers.size() > 2)
        return std::nullopt;
    // A total beyond the 64-bit range saturates toward its sign, which the clamp below then
    // brings into the hour.
    const qint64 saturated =
        numbers[0] < 0 ? std::numeric_limits<qint64>::min() : std::numeric_limits<qint64>::max();
    qint64 total = 0;
    if (__builtin_mul_overflow(numbers[0], qint64(60), &total))
        total = saturated;
    else if (numbers.size() == 2 && __builtin_add_overflow(total, numbers[1], &total))
        total = numbers[1] < 0 ? std::numeric_limits<qint64>::min() : std::numeric_limits<qint64>::max();
    return int(std::clamp<qint64>(total, 0, 3600));
}

void TimeField::commit()
{
    if (const std::optional<int> parsed = parse(text())) {
        // Stored before the signal, so if a listener answers with setSeconds(), the text set below
        // shows the listener's value.
        m_seconds = *parsed;
        Q_EMIT secondsEdited(m_seconds);
    }
    setText(display(m_seconds));
}

} // namespace quorvane
