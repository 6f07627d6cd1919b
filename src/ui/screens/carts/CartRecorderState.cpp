/*
 * Holds the rules that turn the recorder's raw values into processing settings, trim points and
 * display text. They are pure functions: each result depends on its arguments alone, and no member
 * is read or written. Times are in seconds. Slots count from 0, while the texts number pads and
 * pages from 1.
 */
#include "ui/screens/carts/CartRecorderState.h"

#include <algorithm>
#include <cmath>

namespace quorvane {

VoiceFXSettings CartRecorderState::effective(VoiceFXSettings settings, bool noiseClean, bool radioVoice,
                                             bool boost)
{
    // `settings` is a copy, so values zeroed for a key that is off are still there when the key
    // goes on again.
    settings.enabled = true;
    if (!noiseClean) {
        settings.noiseReduction = 0;
        settings.lowCutHz = 40;
    }
    if (!radioVoice) {
        settings.bassDB = 0;
        settings.warmthDB = 0;
        settings.mudCutDB = 0;
        settings.presenceDB = 0;
        settings.airDB = 0;
    }
    if (!boost) {
        settings.compression = 0;
        settings.voiceBoostDB = 0;
    }
    return settings;
}

double CartRecorderState::thresholdDB(double setting)
{
    // NaN and infinity fall back to -50 as well.
    return setting == 0 || !std::isfinite(setting) ? -50.0 : setting;
}

CartRecorderState::TrimPoints CartRecorderState::autoTrim(const std::optional<AudioAnalyzer::Times>& times,
                                                          double length)
{
    if (!times)
        return {0, length};
    // A cueOut of 0 or less counts as no end found. With cueIn 1.0, cueOut 4.0 and length 4.1 the
    // points are 0.95 and 4.1, the tail being cut at the length.
    const double end = times->cueOut > 0 ? times->cueOut : length;
    return {std::max(0.0, times->cueIn - 0.05), std::min(length, end + 0.15)};
}

double CartRecorderState::clampedStart(double start, double end)
{
    // With end 2.0, a start of 1.95 moves back to 1.9.
    return start > end - kMinSpan ? std::max(0.0, end - kMinSpan) : start;
}

double CartRecorderState::clampedEnd(double start, double end, double length)
{
    return end < start + kMinSpan ? std::min(length, start + kMinSpan) : end;
}

QString CartRecorderState::title(int slot)
{
    return QStringLiteral("RECORD ONTO PAD %1 \u00B7 PAGE %2").arg(slot + 1).arg(slot / 12 + 1);
}

QString CartRecorderState::saveTitle(int slot)
{
    return QStringLiteral("Save to Pad %1").arg(slot + 1);
}

QString CartRecorderState::elapsed(double seconds)
{
    const int whole = int(std::max(0.0, seconds));
    return QString::asprintf("%02d:%02d", whole / 60, whole % 60);
}

QString CartRecorderState::trimHeader(double start, double end, double length)
{
    return QString::asprintf("TRIM \u00B7 %.1f s of %.1f s", std::max(0.0, end - start), length);
}

QString CartRecorderState::padName(const QString& name, int slot)
{
    // all_of is true for an empty range, so an empty name gets the default too.
    const bool blank = std::all_of(name.begin(), name.end(),
                                   [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); });
    return blank ? QStringLiteral("Voice %1").arg(slot + 1) : name;
}

} // namespace quorvane
