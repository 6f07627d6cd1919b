#pragma once

#include "core/Models.h"
#include "scheduling/ClockStore.h"

#include <QColor>
#include <QString>

#include <optional>
#include <vector>

class QWidget;

namespace quorvane {

class LibraryStore;
struct SkinPalette;
struct TimedEvent;

/// The rules the scheduling screens share, kept apart from the widgets so that each is
/// worked out in one place and tested on its own. Main thread (they read the stores).
namespace SchedulingRules {

/// A clock's colour, from its id alone: ids twelve apart share one.
QColor clockColor(int64_t clockID);

/// Text for a key or a menu item: a literal "&" is not taken as a shortcut mark.
QString escapeMnemonic(const QString& text);

/// The tints of the screens' platform controls: one style sheet for a screen's root, and
/// the mark that gives a control under it the palette colour `tint` ("cyan", "violet",
/// "amber", "green", "red").
QString tintStyleSheet(const SkinPalette& palette);
void setTint(QWidget* control, const char* tint);

// Entry and stay. Slots and timed events store an entry transition and a stay; the editors
// offer only "Fade in" and "Cut in" as entries and keep the overlap mode in the stay, so a
// stored entry of duck or sidechain shows as "Cut in" with that stay.
struct EntryStay {
    SlotTransition transition = SlotTransition::crossfade;
    SlotStay stay = SlotStay::stop;
    bool operator==(const EntryStay&) const = default;
};
/// crossfade or cut: the entry the picker shows.
SlotTransition shownEntry(SlotTransition transition);
/// The stay the picker shows: the overlap mode of a duck or sidechain entry, else the stay.
SlotStay shownStay(const EntryStay& stored);
/// The stored pair after the operator picks an entry (crossfade or cut).
EntryStay choosingEntry(const EntryStay& stored, SlotTransition entry);
/// The stored pair after the operator picks a stay.
EntryStay choosingStay(const EntryStay& stored, SlotStay stay);
/// The overlap stepper shows unless the item cuts in and the song on air simply ends.
bool showsOverlapStepper(const EntryStay& stored);
/// The overlap stepper's label: "Overlap auto" or "Overlap 3 s".
QString overlapText(std::optional<int> overlap);

/// The labels the pickers show for each case.
QString entryLabel(SlotTransition entry);
QString stayLabel(SlotStay stay);

/// A hard trigger's next firing time: the first hour, from the current one through the same
/// hour next week, in which the weekly schedule plays the clock, plus `seconds`; a time up
/// to 120 s past still counts. None when the schedule never plays the clock.
std::optional<Date> nextFireDate(int64_t clockID, const WeekSchedule& schedule, int seconds, Date now);
/// "next fires 14:10:00 (in 9 min)", "next fires Tue 14:10:00", "… — any moment", or the
/// never text.
QString nextFireText(std::optional<Date> fire, Date now);

/// A timed event's state line: disabled, passed, not scheduled, or its summary with when it
/// fires next ("… · next today at 19:00:00 (in 30 min)", "… · fires any moment").
QString eventNextText(const TimedEvent& event, std::optional<Date> next, Date now);

/// The clock editor's banner: how often the week plays a clock, and whether it is on air.
struct Banner {
    enum class Tone { green, dim, amber };
    QString text;
    Tone tone = Tone::dim;
    bool onAir = false;
};
Banner scheduleBanner(int64_t clockID, const ClockStore& store, Date now);
QColor toneColor(Banner::Tone tone, const SkinPalette& palette);

/// The categories below `category` (at any depth, never itself) with their paths, by path
/// ignoring case; none for no category.
std::vector<CategoryChoice> subcategoryChoices(const LibraryStore& library, std::optional<int64_t> category);

/// A track as pickers list it: its title, or "title — artist".
QString trackText(const Track& track);
/// The track picker's face: the chosen track in the whole library, or the any-track text.
QString trackPickLabel(std::optional<int64_t> trackID, const LibraryStore& library);
QString anyTrackText();
/// Tracks by title (locale-aware, ignoring case), stable for equal titles.
std::vector<Track> sortedByTitle(std::vector<Track> tracks);
/// Those of `sorted` whose title or artist holds `search` (ignoring case); all for "".
std::vector<const Track*> matchingTracks(const std::vector<Track>& sorted, const QString& search);

} // namespace SchedulingRules

} // namespace quorvane
