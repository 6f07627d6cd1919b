/*
 * Creates two ready-made hour clocks from fixed slot tables. For each clock that isn't there by
 * name, the table's category paths are turned into database IDs and the finished slots are stored
 * as one clock. The two clocks are independent: one failing doesn't stop the other, and running it
 * again makes only what is still missing.
 */
#include "starter/TemplateInstaller.h"

#include "library/LibraryStore.h"
#include "scheduling/ClockStore.h"

#include <QStringList>

#include <initializer_list>

namespace quorvane::TemplateInstaller {

namespace {

/// One slot of a template, with its categories as paths from the top level.
struct TemplateSlot {
    SlotKind kind;
    TrackType type;
    QStringList category;
    QStringList subcategory; // empty: none
    // Empty means no fixed time, while 0 pins the slot to the top of the hour.
    std::optional<int> hardStart;
    int untilSeconds;
    bool fitBeforeHard;
    SlotTransition transition;
    std::optional<int> overlapSeconds;
};

using enum SlotKind;
using enum SlotTransition;

// Both hours open on the station ID at :00 and close by filling up to the hour from the
// music library, then with sweepers.
const TemplateSlot kTopOfHourID{item,  TrackType::jingle, {"Station IDs"}, {}, 0, 3600,
                                false, crossfade,         std::nullopt};
// Runs to second 3480, minute 58, which leaves the last two minutes to the sweepers.
const TemplateSlot kLibraryFill{
    rotation, TrackType::music, {"Music"},   {"Music", "Library"}, std::nullopt, 3480,
    true,     crossfade,        std::nullopt};
const TemplateSlot kSweeperFill{
    rotation, TrackType::jingle, {"Jingles"}, {"Jingles", "Sweepers"}, std::nullopt, 3600, true, crossfade,
    1};

// The shared slots are copied in when this list is built. Objects in one file are initialised from
// top to bottom, so those slots must stay defined above both lists.
const std::initializer_list<TemplateSlot> kMusicHour = {
    kTopOfHourID,
    {rotation,
     TrackType::music,
     {"Music"},
     {"Music", "Current"},
     std::nullopt,
     1800,
     false,
     crossfade,
     std::nullopt},
    {item, TrackType::jingle, {"Jingles"}, {}, std::nullopt, 3600, false, crossfade, 1},
    kLibraryFill,
    kSweeperFill,
};

// The program is the only slot that ducks, and its overlap is 4 where the other slots with an
// overlap have 1.
const std::initializer_list<TemplateSlot> kShowHour = {
    kTopOfHourID,
    {item, TrackType::theme, {"Show Intros"}, {}, std::nullopt, 3600, false, crossfade, 1},
    {item, TrackType::sermon, {"Programs"}, {}, std::nullopt, 3600, false, duck, 4},
    {item, TrackType::jingle, {"Station IDs"}, {}, std::nullopt, 3600, false, crossfade, 1},
    kLibraryFill,
    kSweeperFill,
};

std::optional<int64_t> firstNamed(const ClockStore& clocks, const QString& name)
{
    for (const HourClock& clock : clocks.clocks())
        if (clock.name == name)
            return clock.id;
    return std::nullopt;
}

/// Makes the clock's categories in slot order, then the clock. A category the database refuses
/// leaves the clock unmade: a slot without its category would pick from the whole library.
std::optional<int64_t> make(LibraryStore& library, ClockStore& clocks, const QString& name,
                            std::initializer_list<TemplateSlot> rows)
{
    std::vector<ClockSlot> slots;
    for (const TemplateSlot& row : rows) {
        ClockSlot slot;
        slot.kind = row.kind;
        slot.type = row.type;
        slot.categoryID = library.ensurePath(row.category, std::nullopt);
        // Categories made for earlier rows stay in the library; a later call asks for the same
        // paths again.
        if (!slot.categoryID)
            return std::nullopt;
        if (!row.subcategory.isEmpty()) {
            // The path starts at the top level and repeats the parent, as in "Music", "Library".
            slot.subcategoryID = library.ensurePath(row.subcategory, std::nullopt);
            if (!slot.subcategoryID)
                return std::nullopt;
        }
        slot.hardStart = row.hardStart;
        slot.untilSeconds = row.untilSeconds;
        slot.fitBeforeHard = row.fitBeforeHard;
        slot.transition = row.transition;
        slot.overlapSeconds = row.overlapSeconds;
        slot.stay = SlotStay::stop;
        slots.push_back(slot);
    }
    return clocks.createClock(name, slots);
}

} // namespace

Result install(LibraryStore& library, ClockStore& clocks)
{
    const QString musicName = QStringLiteral("Music Hour");
    const QString showName = QStringLiteral("Show Hour");
    // Both names are looked up before anything is made, and `created` starts as false, so a call
    // that finds both clocks changes nothing.
    Result result{firstNamed(clocks, musicName), firstNamed(clocks, showName), false};
    if (!result.musicHourID) {
        result.musicHourID = make(library, clocks, musicName, kMusicHour);
        result.created = result.musicHourID.has_value();
    }
    if (!result.showHourID) {
        result.showHourID = make(library, clocks, showName, kShowHour);
        // Keeps a true from the first clock: with the Music Hour just made and the Show Hour
        // refused, `created` is still true.
        result.created = result.created || result.showHourID.has_value();
    }
    return result;
}

} // namespace quorvane::TemplateInstaller
