/*
 * Works out colours, labels, stored values and firing times for the scheduling screens as free
 * functions that keep no state between calls. The entry and stay functions translate between the
 * stored pair and what the pickers show, with shownStay() also used when a new entry is chosen.
 * The date functions take `now` from the caller, so a next firing time and the text made from it
 * agree only when both get the same `now`. The track functions form a chain: sortedByTitle()
 * builds the list, and matchingTracks() then filters it by pointer without copying tracks.
 */
#include "ui/screens/scheduling/SchedulingRules.h"

#include "core/Calendar.h"
#include "core/Clock.h"
#include "library/LibraryStore.h"
#include "scheduling/TimedEvent.h"
#include "ui/toolkit/SkinPalette.h"

#include <QCollator>
#include <QLocale>
#include <QWidget>

#include <algorithm>

namespace quorvane::SchedulingRules {

namespace {

// Formats and parses in the user's default locale but without group separators, so the text
// written by wholeNumberText() reads back through parseWholeNumber().
QLocale plainNumbers()
{
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator | QLocale::RejectGroupSeparator);
    return locale;
}

// Alpha goes out as 0 to 255, the scale of the other three channels.
QString cssColor(const QColor& c)
{
    return QStringLiteral("rgba(%1, %2, %3, %4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alpha());
}

QCollator caseless()
{
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    return collator;
}

} // namespace

QColor clockColor(int64_t clockID)
{
    // The remainder of a negative id is negative in C++, so 12 is added before the second modulo:
    // -1 gives -1, then 11. The hue therefore stays within 0 to 11/12.
    const int64_t hue = ((clockID % 12) + 12) % 12;
    return QColor::fromHsvF(float(hue) / 12.0f, 0.62f, 0.95f, 1.0f);
}

QString escapeMnemonic(const QString& text)
{
    // The replacement works in place, hence the copy: "Rock & Roll" becomes "Rock && Roll", which
    // Qt draws with a single ampersand.
    QString escaped = text;
    return escaped.replace(QLatin1Char('&'), QLatin1String("&&"));
}

QString tintStyleSheet(const SkinPalette& palette)
{
    QString sheet;
    const std::pair<const char*, QColor> tints[] = {{"cyan", palette.cyan},
                                                    {"violet", palette.violet},
                                                    {"amber", palette.amber},
                                                    {"green", palette.green},
                                                    {"red", palette.red}};
    // Each tint gets two rules that select on the `tint` property: a border at 55% alpha at rest
    // and one in the colour as given on focus. The names must match what callers pass to
    // setTint(); one that is not in the table gets no border.
    for (const auto& [name, color] : tints) {
        QColor soft = color;
        soft.setAlphaF(0.55f);
        sheet += QStringLiteral("*[tint=\"%1\"] { border: 1px solid %2; }"
                                "*[tint=\"%1\"]:focus { border: 1px solid %3; }")
                     .arg(QLatin1String(name), cssColor(soft), cssColor(color));
    }
    return sheet;
}

// Qt matches property selectors when it polishes a widget, so set the tint before the control is
// first shown; a later change needs a re-polish to be seen.
void setTint(QWidget* control, const char* tint)
{
    control->setProperty("tint", QLatin1String(tint));
}

QString wholeNumberText(qint64 value)
{
    return plainNumbers().toString(value);
}

// Surrounding blanks are dropped first. Empty text, a grouped number or one beyond 64 bits gives
// nullopt, so a typed 0 stays distinct from bad input.
std::optional<qint64> parseWholeNumber(const QString& text)
{
    bool ok = false;
    const qint64 value = plainNumbers().toLongLong(text.trimmed(), &ok);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

SlotTransition shownEntry(SlotTransition transition)
{
    return transition == SlotTransition::crossfade ? SlotTransition::crossfade : SlotTransition::cut;
}

// An overlap mode in the transition wins over the stored stay: {duck, stop} shows as duck, and the
// stop is ignored.
SlotStay shownStay(const EntryStay& stored)
{
    switch (stored.transition) {
    case SlotTransition::duck:
        return SlotStay::duck;
    case SlotTransition::sidechain:
        return SlotStay::sidechain;
    default:
        return stored.stay;
    }
}

EntryStay choosingEntry(const EntryStay& stored, SlotTransition entry)
{
    // The stay is taken as shown, not as stored, because the new entry overwrites the transition
    // that may hold the overlap mode. Choosing crossfade on {duck, stop} gives {crossfade, duck};
    // copying the stored stay would lose the ducking.
    return {entry, shownStay(stored)};
}

EntryStay choosingStay(const EntryStay& stored, SlotStay stay)
{
    // A duck or sidechain transition would override the new stay in shownStay(), so it is reduced
    // to cut, which is how it was already shown. Choosing under on {duck, stop} gives {cut,
    // under}, while a crossfade is kept.
    const bool overlapEntry =
        stored.transition == SlotTransition::duck || stored.transition == SlotTransition::sidechain;
    return {overlapEntry ? SlotTransition::cut : stored.transition, stay};
}

bool showsOverlapStepper(const EntryStay& stored)
{
    // Tests the stored pair, so {duck, stop} still shows the stepper although its entry is
    // displayed as a cut.
    return !(stored.transition == SlotTransition::cut && stored.stay == SlotStay::stop);
}

QString overlapText(std::optional<int> overlap)
{
    // Only a missing value means auto; a stored 0 reads "Overlap 0 s".
    return overlap ? QStringLiteral("Overlap %1 s").arg(*overlap) : QStringLiteral("Overlap auto");
}

QString entryLabel(SlotTransition entry)
{
    return entry == SlotTransition::crossfade ? QStringLiteral("Fade in") : QStringLiteral("Cut in");
}

QString stayLabel(SlotStay stay)
{
    switch (stay) {
    case SlotStay::stop:
        return QStringLiteral("Previous item ends");
    case SlotStay::under:
        return QStringLiteral("Plays on underneath (no ducking)");
    case SlotStay::duck:
        return QStringLiteral("Ducked underneath");
    case SlotStay::sidechain:
        return QStringLiteral("Side-chained under the voice");
    }
    return {};
}

std::optional<Date> nextFireDate(int64_t clockID, const WeekSchedule& schedule, int seconds, Date now)
{
    const Date hour = Calendar::startOfHour(now);
    // Runs through 168 inclusive, which is this same hour a week on. A clock used in just one hour
    // a week, whose trigger has already passed in the current hour, is found there.
    for (int h = 0; h <= 168; ++h) {
        const Date candidate = Calendar::addHours(hour, h);
        const Calendar::LocalTime local = Calendar::local(candidate);
        // Schedule keys count hours from Monday midnight: Tuesday 14:00 is 1 * 24 + 14 = 38. Day
        // and hour are taken from each candidate's local time, not by adding to the first key.
        const int key = Calendar::mondayBasedDay(local.weekday) * 24 + local.hour;
        const auto cell = schedule.find(key);
        if (cell == schedule.end() || cell->second != clockID)
            continue;
        const Date fire = candidate + seconds;
        // With `seconds` at 300, the trigger falls at 14:05. At 14:06 it is 60 s past and is still
        // returned; at 14:08 it is 180 s past, so the search moves on to the clock's next hour.
        if (fire - now >= -120)
            return fire;
    }
    return std::nullopt;
}

QString nextFireText(std::optional<Date> fire, Date now)
{
    if (!fire)
        return QStringLiteral("never — this clock isn't used in the Weekly Schedule");
    const QString pattern =
        Calendar::isSameDay(*fire, now) ? QStringLiteral("HH:mm:ss") : QStringLiteral("ddd HH:mm:ss");
    const QString when = QLocale().toString(toDateTime(*fire), pattern);
    // The cast cuts towards zero, so anything under a minute ahead, or already past, counts as any
    // moment. 119 min 59 s still shows as "in 119 min"; from 120 minutes on the count is left out.
    const auto minutes = static_cast<long long>((*fire - now) / 60.0);
    if (minutes <= 0)
        return QStringLiteral("next fires ") + when + QStringLiteral(" — any moment");
    if (minutes < 120)
        return QStringLiteral("next fires %1 (in %2 min)").arg(when).arg(minutes);
    return QStringLiteral("next fires ") + when;
}

QString eventNextText(const TimedEvent& event, std::optional<Date> next, Date now)
{
    // The order of the tests matters: a disabled event says so whatever its next time, and the
    // passed text is kept for one-time events, as a repeating one with no next time is merely not
    // scheduled.
    if (!event.enabled)
        return QStringLiteral("Disabled — switch it on to arm it");
    if (!next && event.repeatMode == EventRepeat::once)
        return event.summary() + QStringLiteral(" — that time has passed, pick a later date or time");
    if (!next)
        return QStringLiteral("Not scheduled");
    const auto minutes = static_cast<long long>((*next - now) / 60.0);
    if (minutes <= 0)
        return event.summary() + QStringLiteral(" · fires any moment");
    const QString pattern = Calendar::isSameDay(*next, now) ? QStringLiteral("'today at' HH:mm:ss")
                                                            : QStringLiteral("ddd d MMM 'at' HH:mm:ss");
    const QString when = QLocale().toString(toDateTime(*next), pattern);
    if (minutes < 120)
        return QStringLiteral("%1 · next %2 (in %3 min)").arg(event.summary(), when).arg(minutes);
    return event.summary() + QStringLiteral(" · next ") + when;
}

Banner scheduleBanner(int64_t clockID, const ClockStore& store, Date now)
{
    int hours = 0;
    // The schedule maps an hour to a clock id, so each match is one hour of the week.
    for (const auto& [key, id] : store.schedule())
        hours += id == clockID ? 1 : 0;
    const HourClock* current = store.clockFor(now);
    const bool onAir = current && current->id == clockID;
    const QString suffix = hours == 1 ? QString() : QStringLiteral("s");
    // Comes before the on-air test, so an unused clock gets the warning even if the store reports
    // it as current; the flag is still passed on in the banner.
    if (hours == 0)
        return {QStringLiteral("Not used in the Weekly Schedule — this clock never plays. Assign it to an "
                               "hour there first."),
                Banner::Tone::amber, onAir};
    if (onAir)
        return {QStringLiteral("On air now · scheduled in %1 hour%2 this week").arg(hours).arg(suffix),
                Banner::Tone::green, true};
    return {QStringLiteral("Scheduled in %1 hour%2 this week · not the current hour").arg(hours).arg(suffix),
            Banner::Tone::dim, false};
}

QColor toneColor(Banner::Tone tone, const SkinPalette& palette)
{
    switch (tone) {
    case Banner::Tone::green:
        return palette.green;
    case Banner::Tone::amber:
        return palette.amber;
    // Dim shares the final return, which also covers a value outside the enum.
    case Banner::Tone::dim:
        break;
    }
    return palette.textDim;
}

std::vector<CategoryChoice> subcategoryChoices(const LibraryStore& library, std::optional<int64_t> category)
{
    std::vector<CategoryChoice> choices;
    if (!category)
        return choices;
    for (int64_t id : library.descendantIDs(*category)) {
        if (id != *category)
            choices.push_back({id, library.path(id)});
    }
    const QCollator collator = caseless();
    std::stable_sort(choices.begin(), choices.end(), [&](const CategoryChoice& a, const CategoryChoice& b) {
        const int order = collator.compare(a.path, b.path);
        // Equal paths fall back to the id, which keeps the order the same whatever order the
        // library lists them in.
        return order != 0 ? order < 0 : a.id < b.id;
    });
    return choices;
}

QString anyTrackText()
{
    return QStringLiteral("Any track from that category");
}

QString trackText(const Track& track)
{
    return track.artist.isEmpty() ? track.title : track.title + QStringLiteral(" — ") + track.artist;
}

QString trackPickLabel(std::optional<int64_t> trackID, const LibraryStore& library)
{
    if (!trackID)
        return anyTrackText();
    // A chosen track that the library no longer finds reads the same as no choice at all.
    const std::optional<Track> track = library.track(*trackID);
    return track ? trackText(*track) : anyTrackText();
}

std::vector<Track> sortedByTitle(std::vector<Track> tracks)
{
    // Sort keys once per track rather than collating every comparison: the pool can hold the
    // whole library.
    const QCollator collator = caseless();
    // Each key carries the position of its track, so only these pairs move during the sort and
    // `tracks` must stay untouched until it ends. Each position occurs once, so the final loop can
    // move every track out.
    std::vector<std::pair<QCollatorSortKey, size_t>> keys;
    keys.reserve(tracks.size());
    for (size_t i = 0; i < tracks.size(); ++i)
        keys.emplace_back(collator.sortKey(tracks[i].title), i);
    std::stable_sort(keys.begin(), keys.end(),
                     [](const auto& a, const auto& b) { return a.first.compare(b.first) < 0; });
    std::vector<Track> sorted;
    sorted.reserve(tracks.size());
    for (const auto& [key, index] : keys)
        sorted.push_back(std::move(tracks[index]));
    return sorted;
}

// The result points into `sorted`, which must outlive it and not be changed meanwhile.
std::vector<const Track*> matchingTracks(const std::vector<Track>& sorted, const QString& search)
{
    std::vector<const Track*> shown;
    // One eighth is only a starting capacity for a search, 400 for 3200 tracks; the vector grows
    // if more match.
    shown.reserve(search.isEmpty() ? sorted.size() : sorted.size() / 8);
    for (const Track& track : sorted) {
        if (search.isEmpty() || track.title.contains(search, Qt::CaseInsensitive) ||
            track.artist.contains(search, Qt::CaseInsensitive))
            shown.push_back(&track);
    }
    return shown;
}

} // namespace quorvane::SchedulingRules
