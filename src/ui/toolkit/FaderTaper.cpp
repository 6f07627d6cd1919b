/*
 * Converts between a fader's travel from 0 to 1 and the value it stands for, and supplies the
 * scale marks and the readout text. The linear kind is a plain proportion of the range. The
 * decibel kind interpolates in a fixed table, which value() reads one way and position() the
 * other. Nothing is stored between calls.
 */
#include "ui/toolkit/FaderTaper.h"

#include <algorithm>
#include <cmath>

namespace quorvane {

namespace {

struct Breakpoint {
    float db;
    float position;
};

// Both columns must rise strictly, since the searches rely on the order and the interpolation
// divides by the differences. marks() repeats the decibel values, so a changed point needs its
// mark changed too.
constexpr Breakpoint kTable[] = {{-60, 0.00f}, {-40, 0.14f}, {-24, 0.36f},
                                 {-12, 0.60f}, {-6, 0.79f},  {0, 1.00f}};
constexpr int kPoints = int(std::size(kTable));

} // namespace

float FaderTaper::value(Kind taper, float p, FaderRange range)
{
    // Clamping would let NaN through, so it is caught first and counts as 0.
    p = std::isnan(p) ? 0.f : std::clamp(p, 0.f, 1.f);
    if (taper == Kind::linear)
        return range.lower + p * (range.upper - range.lower);
    int i = 1;
    // Stops at the last segment at the latest, so i stays inside the table. For p = 0.7 it ends at
    // -12 to -6 dB, which gives about -8.8 dB.
    while (i < kPoints - 1 && kTable[i].position < p)
        ++i;
    const Breakpoint& a = kTable[i - 1];
    const Breakpoint& b = kTable[i];
    const float db = a.db + (b.db - a.db) * (p - a.position) / (b.position - a.position);
    // The range cuts the table's result and does not rescale it: with a lower end of -40, p = 0.07
    // means -50 in the table and returns -40.
    return std::min(std::max(db, range.lower), range.upper);
}

float FaderTaper::position(Kind taper, float v, FaderRange range)
{
    if (taper == Kind::linear) {
        // An empty or reversed range has no proportion to give, and equal ends would divide by
        // zero.
        if (range.upper <= range.lower || std::isnan(v))
            return 0;
        return std::clamp((v - range.lower) / (range.upper - range.lower), 0.f, 1.f);
    }
    if (std::isnan(v) || v <= kTable[0].db)
        return 0;
    // Takes the first segment whose upper end reaches v: -18 lies halfway between -24 and -12, so
    // the position is 0.48.
    for (int i = 1; i < kPoints; ++i)
        if (kTable[i].db >= v) {
            const Breakpoint& a = kTable[i - 1];
            const Breakpoint& b = kTable[i];
            return a.position + (b.position - a.position) * (v - a.db) / (b.db - a.db);
        }
    return 1;
}

QVector<FaderMark> FaderTaper::marks(Kind taper, FaderRange range)
{
    if (taper == Kind::decibel)
        return {{0, QStringLiteral("0")},    {-6, QStringLiteral("6")},   {-12, QStringLiteral("12")},
                {-24, QStringLiteral("24")}, {-40, QStringLiteral("40")}, {-60, QStringLiteral("\u221E")}};
    QVector<FaderMark> marks;
    for (float k : {0.f, 0.25f, 0.5f, 0.75f, 1.f})
        marks.push_back({range.lower + k * (range.upper - range.lower), QString()});
    return marks;
}

QString FaderTaper::readout(Kind taper, float v, FaderRange range, const QString& unit, int decimals,
                            bool percent)
{
    // Near the lower end the text becomes minus infinity, so with a floor of -60 a value of -59.96
    // does not read as -60.0.
    if (taper == Kind::decibel && v <= range.lower + 0.05f)
        return QStringLiteral("\u2212\u221E");
    // Percent takes precedence over unit and decimals: 0.756 reads 76%.
    if (percent)
        return QString::number(std::lround(double(v) * 100)) + QLatin1Char('%');
    QString text = QString::asprintf("%.*f", decimals, double(v));
    if (unit == QLatin1String("dB") && v > 0)
        text.prepend(QLatin1Char('+'));
    if (!unit.isEmpty())
        text += QLatin1Char(' ') + unit;
    return text;
}

} // namespace quorvane
